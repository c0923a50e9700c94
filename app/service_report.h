#pragma once
// Which service members the registered providers answer, asked of the
// services as they stand now: a member whose body in the registered object is
// still the service's own neutral one is answered by the null provider.
// app/null_services.txt names the members allowed to stay so.
#include <cstdint>
#include <string>
#include <vector>

struct ServiceMemberState {
  std::string name;  // "Service::Member"; overloads count once
  bool provided;     // some overload's body is a provider's
};

// Every member of every service, sorted by name.
std::vector<ServiceMemberState> ServiceMemberStates();

struct ServiceMemberCount {
  uint32_t provided;
  uint32_t total;
};
ServiceMemberCount CountProvidedServiceMembers();
