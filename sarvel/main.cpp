// sarvel: the mail importer.  The mail transport starts it once per
// message, the message on standard input; it delivers the message to each
// recipient of its To: line as one packet appended to P28.NET.
#include <cstdio>

#include "common/fatal.h"
#include "common/gateway_config.h"
#include "common/program_dir.h"
#include "platform/binary_file.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/text_reader.h"
#include "sarvel/delivery.h"
#include "sarvel/intake.h"

namespace {

int run(const char* argv0) {
  sarvel::delivery_state st;
  st.path = drell::program_directory(argv0 != nullptr ? argv0 : "");

  sarvel::message msg;
  auto in = dos::TextReader::standard_input();
  sarvel::read_header(*in, msg);

  auto tmp = dos::BinaryFile::anonymous();
  if (!tmp) drell::fail("Could not open temporary file, exiting.\n");
  std::int64_t size = 0;
  switch (sarvel::spool_body(*in, *tmp, size)) {
    case sarvel::spool_result::ok:
      break;
    case sarvel::spool_result::write_failed:
      drell::fail("Could not write temporary file, exiting.\n");
    case sarvel::spool_result::read_failed:
      drell::fail("Could not read standard input, exiting.\n");
  }
  if (size > sarvel::kMaxBody) {
    dos::print("Message too big, skipping.\n");
    return 0;
  }
  msg.tmpsize = static_cast<std::uint16_t>(size);

  drell::read_ini(st.path, st.logging);
  sarvel::deliver_all(st, msg, *tmp);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  dos::start_up();
  dos::apply_time_zone();
  int status;
  try {
    status = run(argc > 0 ? argv[0] : nullptr);
  } catch (const drell::fatal_error& e) {
    dos::print(e.message);
    status = 1;
  }
  dos::flush_output();
  return status;
}
