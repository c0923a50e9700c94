// The UI's signals and slots: a signal is an event source (an element, a
// hotkey binding, the UI manager), a slot a handler, usually one member
// function of one object. Each side keeps the connections, so destroying
// either end takes the connection off the other; a connection keeps neither
// end alive. Two arities: no argument, and one argument (an 8-bit value or
// a pointer). UI thread only, no locks.
#pragma once
#include <cstdint>
#include <cstring>
#include <new>

#include "engine/core/ni_memory.h"

// A growable array of plain pointers: the capacity starts at 1 and doubles
// when full; removal moves the last entry into the freed place.
template <typename T>
class NiUIConnectionList {
 public:
  NiUIConnectionList() = default;
  NiUIConnectionList(const NiUIConnectionList&) = delete;
  NiUIConnectionList& operator=(const NiUIConnectionList&) = delete;
  ~NiUIConnectionList() { delete[] m_ppItems; }

  uint32_t GetSize() const { return m_uiCount; }
  uint32_t GetCapacity() const { return m_uiCapacity; }
  T* GetAt(uint32_t i) const { return i < m_uiCount ? m_ppItems[i] : nullptr; }
  // The position of the item, or -1.
  int32_t Find(const T* item) const {
    for (uint32_t i = 0; i < m_uiCount; ++i)
      if (m_ppItems[i] == item) return int32_t(i);
    return -1;
  }
  uint32_t Add(T* item) {
    if (m_uiCount == m_uiCapacity) {
      const uint32_t capacity = m_uiCapacity ? m_uiCapacity * 2 : 1;
      T** items = new T*[capacity];
      if (m_uiCount) std::memcpy(items, m_ppItems, m_uiCount * sizeof(T*));
      delete[] m_ppItems;
      m_ppItems = items;
      m_uiCapacity = capacity;
    }
    m_ppItems[m_uiCount] = item;
    return m_uiCount++;
  }
  bool Remove(const T* item) {
    const int32_t at = Find(item);
    if (at < 0) return false;
    m_ppItems[at] = m_ppItems[--m_uiCount];
    return true;
  }
  void Free() {
    delete[] m_ppItems;
    m_ppItems = nullptr;
    m_uiCount = m_uiCapacity = 0;
  }

 private:
  T** m_ppItems = nullptr;
  uint32_t m_uiCount = 0;
  uint32_t m_uiCapacity = 0;
};

class NiUISlot;

// What both arities of signal share: the connected slots.
class NiUISignal : public NiMemObject {
 public:
  NiUISignal() = default;
  NiUISignal(const NiUISignal&) = delete;
  NiUISignal& operator=(const NiUISignal&) = delete;
  virtual ~NiUISignal();

  // True, with the slot's position, when it is connected.
  bool IsConnected(const NiUISlot* slot, uint32_t* position = nullptr) const;
  uint32_t GetSlotCount() const { return m_kSlots.GetSize(); }

 protected:
  // The slot's position; a new slot is appended and told to record the signal.
  uint32_t ConnectSlot(NiUISlot* slot);
  void DisconnectSlot(NiUISlot* slot);
  NiUISlot* GetSlotAt(uint32_t i) const { return m_kSlots.GetAt(i); }

 private:
  friend class NiUISlot;
  NiUIConnectionList<NiUISlot> m_kSlots;
};

// What both arities of slot share: the connected signals.
class NiUISlot : public NiMemObject {
 public:
  NiUISlot() = default;
  NiUISlot(const NiUISlot&) = delete;
  NiUISlot& operator=(const NiUISlot&) = delete;
  virtual ~NiUISlot();

  uint32_t GetSignalCount() const { return m_kSignals.GetSize(); }
  bool IsConnectedTo(const NiUISignal* signal) const { return m_kSignals.Find(signal) >= 0; }

 private:
  friend class NiUISignal;
  // Appends the signal unless it is held, then asks the signal to connect.
  void RecordSignal(NiUISignal* signal);
  NiUIConnectionList<NiUISignal> m_kSignals;
};

class NiUIBaseSlot0 : public NiUISlot {
 public:
  virtual void Call() = 0;
};

template <typename Arg>
class NiUIBaseSlot1 : public NiUISlot {
 public:
  virtual void Call(Arg argument) = 0;
};

template <typename Target>
class NiUIMemberSlot0 : public NiUIBaseSlot0 {
 public:
  using Function = void (Target::*)();
  NiUIMemberSlot0() = default;
  NiUIMemberSlot0(Target* target, Function function)
      : m_pkTarget(target), m_pfnFunction(function) {}
  ~NiUIMemberSlot0() override {
    m_pkTarget = nullptr;
    m_pfnFunction = nullptr;
  }
  void Initialize(Target* target, Function function) {
    m_pkTarget = target;
    m_pfnFunction = function;
  }
  void Call() override {
    if (m_pkTarget && m_pfnFunction) (m_pkTarget->*m_pfnFunction)();
  }

 private:
  Target* m_pkTarget = nullptr;
  Function m_pfnFunction = nullptr;
};

template <typename Target, typename Arg>
class NiUIMemberSlot1 : public NiUIBaseSlot1<Arg> {
 public:
  using Function = void (Target::*)(Arg);
  NiUIMemberSlot1() = default;
  NiUIMemberSlot1(Target* target, Function function)
      : m_pkTarget(target), m_pfnFunction(function) {}
  ~NiUIMemberSlot1() override {
    m_pkTarget = nullptr;
    m_pfnFunction = nullptr;
  }
  void Initialize(Target* target, Function function) {
    m_pkTarget = target;
    m_pfnFunction = function;
  }
  void Call(Arg argument) override {
    if (m_pkTarget && m_pfnFunction) (m_pkTarget->*m_pfnFunction)(argument);
  }

 private:
  Target* m_pkTarget = nullptr;
  Function m_pfnFunction = nullptr;
};

class NiUISignal0 : public NiUISignal {
 public:
  uint32_t Connect(NiUIBaseSlot0* slot) { return ConnectSlot(slot); }
  void Disconnect(NiUIBaseSlot0* slot) { DisconnectSlot(slot); }
  // Calls every connected slot in list order. A slot may disconnect or
  // destroy slots while it runs: the list is read afresh at each step.
  void Emit() {
    for (uint32_t i = 0; i < GetSlotCount(); ++i) static_cast<NiUIBaseSlot0*>(GetSlotAt(i))->Call();
  }
};

template <typename Arg>
class NiUISignal1 : public NiUISignal {
 public:
  uint32_t Connect(NiUIBaseSlot1<Arg>* slot) { return ConnectSlot(slot); }
  void Disconnect(NiUIBaseSlot1<Arg>* slot) { DisconnectSlot(slot); }
  void Emit(Arg argument) {
    for (uint32_t i = 0; i < GetSlotCount(); ++i)
      static_cast<NiUIBaseSlot1<Arg>*>(GetSlotAt(i))->Call(argument);
  }
};
