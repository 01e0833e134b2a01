/*
 * Picks a gateway and carries one input into its spool directory. The bytes pass through a chain
 * of sources: a peek at the raw head decides whether an unpacker is put in between, and a second
 * peek at the payload decides whether it needs framing. The result is written to a staged file,
 * which is finished first and published under its final name last. Failures leave through
 * drell::fail, so the steps after a check can rely on it.
 */
#include "newsdrop/drop.h"

#include <memory>

#include "common/fatal.h"
#include "common/format.h"
#include "newsdrop/batch_form.h"
#include "newsdrop/unpack.h"
#include "platform/ascii.h"
#include "platform/binary_file.h"
#include "platform/clock.h"
#include "platform/staged_file.h"
#include "platform/standard_input.h"

namespace newsdrop {
namespace {

constexpr std::size_t kBlock = 64 * 1024;
constexpr unsigned kNameTries = 10000;

[[noreturn]] void cannot_read(const ByteSource& in, const char* what) {
  drell::fail(drell::format("Could not %s standard input: %s.\n", what, in.error().c_str()));
}

[[noreturn]] void cannot_write(const dos::StagedFile& out) {
  drell::fail(drell::format("Could not write %s: %s.\n", out.path().c_str(), out.error().c_str()));
}

// Copies the rest of `in` to `out`; the count of bytes copied.
template <typename Sink>
long long copy(ByteSource& in, const char* what, Sink&& out) {
  // Static, so 64 KiB stay off the stack; the contents are valid only until the next read, and a
  // sink must use them before it returns.
  static char block[kBlock];
  long long total = 0;
  for (;;) {
    long n = in.read(block, sizeof block);
    if (n < 0) cannot_read(in, what);
    if (n == 0) return total;
    out(std::string_view(block, static_cast<std::size_t>(n)));
    total += n;
  }
}

// A name for the new data file: the time first, so that batches come to
// the importer in the order they arrived.
std::string data_name(std::int64_t now, unsigned attempt) {
  // Ten padded digits make the names sort as text in order of time. Time 1700000000, process 42
  // and attempt 0 give "N1700000000-42-0.DAT"; the process id keeps apart drops that run in the
  // same second.
  return drell::format("N%010lld-%ld-%u.DAT", static_cast<long long>(now), dos::process_id(), attempt);
}

}  // namespace

drell::gateway_rec choose_gateway(const std::string& path, const std::optional<std::string>& domain) {
  const std::uint16_t count = drell::count_gateways(path);
  if (count == 0)
    drell::fail(drell::format("No GATEWAY line in the [DRELL] section of %sTAMB.INI.\n", path.c_str()));
  drell::gateway_rec gateway;
  // Gateways are numbered from 1, and the first match decides: if it has no spool directory the
  // drop stops rather than trying a later line.
  for (std::int16_t i = 1; i <= static_cast<std::int16_t>(count); ++i) {
    drell::get_gate(path, i, gateway);
    if (!domain || ascii::iequal(gateway.domain, *domain)) {
      if (gateway.spooldir.empty()) drell::fail(drell::format("Gateway %d has no spool directory.\n", i));
      return gateway;
    }
  }
  // Without a domain the first pass of the loop has already returned or failed, so domain holds a
  // value here.
  drell::fail(drell::format("No GATEWAY line for %s in %sTAMB.INI.\n", domain->c_str(), path.c_str()));
}

std::string drop_batch(ByteSource& input, const std::string& spooldir) {
  PeekingSource raw(input);
  std::string_view head;
  if (!raw.peek(kHeadSize, head)) cannot_read(raw, "read");
  const InputHead form = classify_input(head);
  if (form.form == InputForm::kUnknown) {
    drell::fail(drell::format("Unknown batch type \"%s\" on standard input.\n", form.command.c_str()));
  }
  // Nonzero only after an unbatch line. Bare compressed data keeps its magic number, which the
  // library needs to recognise it.
  raw.skip(form.skip);

  std::unique_ptr<UnpackedSource> unpacked;
  // The unpacker reads from raw and not from input, because the bytes already peeked at exist only
  // in raw.
  if (form.form == InputForm::kCompressed) unpacked = std::make_unique<UnpackedSource>(raw);
  const char* what = unpacked ? "unpack" : "read";
  PeekingSource payload(unpacked ? static_cast<ByteSource&>(*unpacked) : raw);
  if (!payload.peek(kHeadSize, head)) cannot_read(payload, what);
  // Returning before the staged file is created means an empty input puts nothing in the spool.
  if (head.empty()) return std::string();  // unpacked whole, and nothing in it
  if (unpacked) {
    // What a compressed batch unpacks to is a batch or an article as well.
    const InputHead inner = classify_input(head);
    if (inner.form == InputForm::kCompressed)
      drell::fail("Could not unpack standard input: compressed twice.\n");
    if (inner.form == InputForm::kUnknown) {
      drell::fail(drell::format("Unknown batch type \"%s\" in the unpacked batch.\n", inner.command.c_str()));
    }
  }

  std::string why;
  auto out = dos::StagedFile::create(spooldir, ".newsdrop-", why);
  if (!out) drell::fail(drell::format("Could not create a file in %s: %s.\n", spooldir.c_str(), why.c_str()));
  auto put = [&](std::string_view bytes) {
    if (!out->write(bytes)) cannot_write(*out);
  };

  // head points into payload's buffer and stays valid while copy() reads, since read() leaves that
  // buffer unchanged; only another peek() would alter it. The bytes peeked at are still copied, as
  // they were never skipped.
  if (is_batch(head)) {
    copy(payload, what, put);
  } else {
    // A bare article: its size goes in front of it, so it is counted on
    // its way through a temporary file first.
    auto article = dos::BinaryFile::anonymous();
    if (!article) drell::fail("Could not make a temporary file for the article.\n");
    const long long size = copy(payload, what, [&](std::string_view bytes) {
      if (!article->write(bytes)) drell::fail("Could not write the temporary file of the article.\n");
    });
    // The size must precede the article but is known only after the whole of it has been read:
    // 1200 bytes give a line ending in " 1200".
    put(rnews_line(size));
    if (!article->rewind()) drell::fail("Could not read the temporary file of the article.\n");
    static char block[kBlock];
    for (;;) {
      long n = article->read(block, sizeof block);
      if (n < 0) drell::fail("Could not read the temporary file of the article.\n");
      if (n == 0) break;
      put(std::string_view(block, static_cast<std::size_t>(n)));
    }
  }

  // Finishing comes before publishing, so that a name the importer looks for is not given to data
  // still on its way to disk.
  if (!out->finish()) {
    drell::fail(
        drell::format("Could not flush %s to disk: %s.\n", out->path().c_str(), out->error().c_str()));
  }
  const std::int64_t now = dos::now();
  // The time stays fixed over the tries and only the last number grows, from 0 to 9999, so a taken
  // name leads to the next one.
  for (unsigned attempt = 0; attempt < kNameTries; ++attempt) {
    switch (out->publish(data_name(now, attempt))) {
      case dos::StagedFile::Outcome::kPublished:
        return out->path();
      case dos::StagedFile::Outcome::kExists:
        continue;
      case dos::StagedFile::Outcome::kFailed:
        // One outcome covers two failures: with published() true the file already has its name and
        // the directory flush failed, otherwise the naming itself did.
        if (out->published()) {
          drell::fail(drell::format("Could not flush the directory of %s to disk: %s.\n", out->path().c_str(),
                                    out->error().c_str()));
        }
        drell::fail(drell::format("Could not name %s in %s: %s.\n", out->path().c_str(), spooldir.c_str(),
                                  out->error().c_str()));
    }
  }
  drell::fail(drell::format("Could not find a free name in %s.\n", spooldir.c_str()));
}

}  // namespace newsdrop
