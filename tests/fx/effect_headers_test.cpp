// The effect layer's proxies and the world's effect keeper can be seen from
// one file: each name is defined once.
#include <gtest/gtest.h>

#include <type_traits>

#include "fx/effect_proxy.h"
#include "world/entities/effect_keeper.h"

namespace {

TEST(EffectHeaders, TheProxiesAndTheKeeperShareOneFile) {
  static_assert(std::is_base_of_v<EffectProxySetLocation, EffectProxyAttach>);
  static_assert(std::is_same_v<std::remove_extent_t<decltype(EntityEffectKeeper::proxies)>,
                               EffectAttachRecord>);
  const EffectAttachRecord empty;
  EXPECT_EQ(empty.effect, 0);
  EXPECT_EQ(empty.socket, -1);
}

}  // namespace
