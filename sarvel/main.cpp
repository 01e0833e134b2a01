// sarvel: the mail importer.  The mail transport starts it once per
// message, the message on standard input.  Without options it delivers the
// message to each recipient of its To: line; with -d ADDRESS (once or more)
// to exactly those addresses, answering with the exit statuses that a mail
// transport understands.  Each delivery is one packet appended to P28.NET.
#include <cstdio>

#include "common/fatal.h"
#include "common/gateway_config.h"
#include "common/packet.h"
#include "common/plain_switch.h"
#include "common/program_dir.h"
#include "common/program_info.h"
#include "common/text.h"
#include "platform/binary_file.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_name.h"
#include "platform/file_calls.h"
#include "platform/text_reader.h"
#include "sarvel/command_line.h"
#include "sarvel/delivery.h"
#include "sarvel/exit_status.h"
#include "sarvel/intake.h"

namespace {

int run(dos::NameResolver& names, bool plain, const char* argv0, const sarvel::CommandLine& cmd) {
  sarvel::DeliveryState st(names);
  st.packet_files = drell::PacketFileMemory(plain);
  st.path = drell::program_directory(argv0 != nullptr ? argv0 : "");
  st.envelope = cmd.envelope;

  sarvel::Message msg;
  auto in = dos::TextReader::standard_input(names.calls());
  sarvel::read_header(*in, msg);
  if (cmd.envelope) {
    // The envelope chooses the recipients; each goes through the same rules
    // as a To: entry.
    msg.toname.clear();
    for (const std::string& address : cmd.recipients)
      msg.toname.push_back(drell::fit(address, drell::kTextWidth));
  }

  auto tmp = dos::BinaryFile::anonymous(names.calls());
  if (!tmp) drell::fail("Could not open temporary file, exiting.\n");
  std::int64_t size = 0;
  switch (sarvel::spool_body(*in, *tmp, size)) {
    case sarvel::SpoolResult::kOk:
      break;
    case sarvel::SpoolResult::kWriteFailed:
      drell::fail("Could not write temporary file, exiting.\n");
    case sarvel::SpoolResult::kReadFailed:
      drell::fail("Could not read standard input, exiting.\n");
  }
  if (size > drell::kMaxBody) {
    dos::print("Message too big, skipping.\n");
    return cmd.envelope ? sarvel::kExitDataErr : sarvel::kExitOk;
  }
  msg.tmpsize = static_cast<std::uint16_t>(size);

  drell::read_ini(names, st.path, st.logging);
  sarvel::deliver_all(st, msg, *tmp);
  return sarvel::kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  // Every line that has to be out is flushed when it has to be (a delivery
  // line before the next packet, the last at the end), so standard output
  // is fully buffered whatever it is.
  std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
  if (drell::answer_info_option(argc, argv, "sarvel", sarvel::kHelp)) return sarvel::kExitOk;
  dos::start_up();
  const sarvel::CommandLine cmd = sarvel::parse_command_line(argc, argv);
  if (!cmd.error.empty()) {
    dos::print(cmd.error);
    dos::print(sarvel::kUsage);
    dos::flush_output();
    return sarvel::kExitUsage;
  }
  dos::apply_time_zone();
  // The run's calls to the file system, and the resolver that names every
  // file through them.  DRELL_PLAIN (set and not empty): it remembers no
  // directory, and nothing is remembered of the packet files either.
  const bool plain = drell::plain_requested();
  dos::SystemFileCalls calls;
  dos::NameResolver names(calls, !plain);
  return drell::run_to_exit([&] { return run(names, plain, argc > 0 ? argv[0] : nullptr, cmd); },
                            cmd.envelope ? sarvel::kExitTempFail : sarvel::kExitFailed);
}
