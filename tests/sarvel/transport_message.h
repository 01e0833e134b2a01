// The message the envelope tests hand to sarvel, as a mail transport
// would: a display name and a list address on its To: line, a BBS user
// only on its Cc: line.  Only the envelope recipients choose who gets it.
#pragma once

#include <string>

namespace transport_message {

inline const char kListMessage[] =
    "From: ann@far.away\n"
    "To: \"John Smith\" <john.smith@bbs.example.org>, list@lists.example.com\n"
    "Cc: Mary <mary@bbs.example.org>\n"
    "Subject: Greetings\n"
    "Date: Mon, 7 Jan 91\n"
    "\n"
    "Hello.\n";

// Its subject, sender, date and body as every packet carries them after the
// addressing text.
inline const std::string kTexts = std::string("Greetings\0ann@far.away\r\nMon, 7 Jan 91\r\nHello.\r\n", 47);

}  // namespace transport_message
