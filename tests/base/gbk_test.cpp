#include "base/gbk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/mixed_bytes.h"
#include "support/printable.h"

namespace pagewick {
namespace {

size_t LeadRunStartByteByByte(const std::string& text, size_t floor, size_t at) {
  size_t run = at;
  while (run > floor && IsGbkLeadByte(static_cast<unsigned char>(text[run - 1]))) --run;
  return run;
}

// The run is counted sixteen bytes at a time: it must end where a count
// byte by byte ends, at 0x80 and 0xFF (the bytes next to the lead range),
// at the floor (also inside the sixteen bytes), and wherever the run's end
// falls in them.
TEST(GbkTest, ALeadRunStartsWhereACountByteByByteEnds) {
  // Mostly lead bytes: long runs, as Chinese text makes them.
  const unsigned char alphabet[] = {0x80, 0x81, 0xFE, 0xFF, 'a',  0x40, 0xB5, 0xB5,
                                    0xB5, 0xB5, 0xB5, 0xB5, 0xB5, 0xB5, 0xB5, 0xB5};
  uint32_t seed = 7;
  for (int round = 0; round < 3000; ++round) {
    const size_t size = round % 71;
    const std::string text = MixedBytes(alphabet, size, &seed);
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t at = 0; at <= size; ++at) {
      for (size_t floor = 0; floor <= at; floor += 2) {
        ASSERT_EQ(LeadRunStart(b, floor, at), LeadRunStartByteByByte(text, floor, at))
            << Hex(text) << " floor " << floor << " at " << at;
      }
    }
  }
}

}  // namespace
}  // namespace pagewick
