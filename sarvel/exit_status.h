// The exit statuses of sarvel.  Started with -d (by a mail transport) it
// answers with the statuses of the usual local delivery agents, so that the
// transport retries, bounces or drops as it should; started without
// options it keeps its old two: 0 and 1.
#pragma once

namespace sarvel {

constexpr int kExitOk = 0;         // every recipient delivered
constexpr int kExitFailed = 1;     // without options: the run stopped on a failure
constexpr int kExitUsage = 64;     // a bad command line
constexpr int kExitDataErr = 65;   // the message is over the size limit: never deliverable
constexpr int kExitTempFail = 75;  // a failure that a later try can cure

}  // namespace sarvel
