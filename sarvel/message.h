// One mail message as the intake leaves it for delivery.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sarvel {

constexpr std::size_t kMaxRecipients = 10;

struct Message {
  std::string fromname;             // last From: value
  std::string subject;              // last subject: value
  std::string msgdate;              // last date: value, never parsed
  std::vector<std::string> toname;  // recipients of the last To: line (numto = size)
  std::uint16_t tmpsize = 0;        // spooled body bytes, at most drell::kMaxBody
};

}  // namespace sarvel
