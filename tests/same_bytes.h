// Compares bytes as a reader of a failure wants them: on a mismatch, both lengths, the first
// offset at which they differ and a short window of each around it, never every byte.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>

namespace same_bytes_detail {

// The bytes from offset on, at most count of them, printable ones as they are and the others
// as \xNN, with "..." where the window cuts the bytes short.
template <typename Bytes>
std::string Window(const Bytes& bytes, std::size_t offset, std::size_t count) {
  std::string shown = offset > 0 ? "..." : "";
  const std::size_t end = std::min(bytes.size(), offset + count);
  for (std::size_t index = offset; index < end; ++index) {
    const auto byte = static_cast<unsigned char>(bytes[index]);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      shown += static_cast<char>(byte);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    }
  }
  if (end < bytes.size()) {
    shown += "...";
  }
  return shown;
}

}  // namespace same_bytes_detail

// EXPECT_TRUE(SameBytes(expected, actual)), for any two sequences of char or unsigned char.
template <typename Expected, typename Actual>
::testing::AssertionResult SameBytes(const Expected& expected, const Actual& actual) {
  const std::size_t common = std::min(expected.size(), actual.size());
  std::size_t first_difference = 0;
  while (first_difference < common && static_cast<unsigned char>(expected[first_difference]) ==
                                          static_cast<unsigned char>(actual[first_difference])) {
    ++first_difference;
  }
  if (first_difference == common && expected.size() == actual.size()) {
    return ::testing::AssertionSuccess();
  }
  constexpr std::size_t kBefore = 8;
  constexpr std::size_t kShown = 24;
  const std::size_t from = first_difference > kBefore ? first_difference - kBefore : 0;
  return ::testing::AssertionFailure()
         << "expected " << expected.size() << " bytes, got " << actual.size()
         << "; they first differ at offset " << first_difference
         << "\n  expected: " << same_bytes_detail::Window(expected, from, kShown)
         << "\n  actual:   " << same_bytes_detail::Window(actual, from, kShown);
}
