#include "newsdrop/drop.h"

#include <functional>
#include <memory>
#include <vector>

#include "common/fatal.h"
#include "common/format.h"
#include "newsdrop/batch_form.h"
#include "newsdrop/batch_framing.h"
#include "newsdrop/converted_batch.h"
#include "newsdrop/gunzip.h"
#include "newsdrop/spool_file.h"
#include "newsdrop/spool_name.h"
#include "newsdrop/unpack.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/dos_name.h"
#include "platform/standard_input.h"

namespace newsdrop {
namespace {

constexpr std::size_t kBlock = 64 * 1024;
constexpr unsigned kNameTries = 10000;

[[noreturn]] void cannot_read(const ByteSource& in, const char* what) {
  drell::fail(drell::format("Could not %s standard input: %s.\n", what, in.error().c_str()));
}

// Where the drop writes: the spool directory as configured, for messages,
// and the reserve that its files keep.
struct Spool {
  const std::string& dir;
  const DropSettings& settings;

  // Writes to `file`, or stops: a full reserve leaves the batch for later.
  template <typename Failed>
  void write(SpoolFile& file, std::string_view bytes, Failed&& failed) const {
    switch (file.write(bytes)) {
      case SpoolFile::Written::kDone:
        return;
      case SpoolFile::Written::kNoRoom:
        drell::fail(drell::format("less than %s free in %s, batch left for a later try\n",
                                  settings.min_free_text.c_str(), dir.c_str()));
      case SpoolFile::Written::kFailed:
        failed();
    }
  }
};

// Copies the rest of `in` to `out` block by block; the count of bytes.
template <typename Sink>
long long copy(ByteSource& in, const char* what, std::vector<char>& block, Sink&& out) {
  long long total = 0;
  for (;;) {
    long n = in.read(block.data(), block.size());
    if (n < 0) cannot_read(in, what);
    if (n == 0) return total;
    out(std::string_view(block.data(), static_cast<std::size_t>(n)));
    total += n;
  }
}

// The batch that `in` holds, into `out` as it stands, checked to be whole
// as its "#! rnews" lines count it.  Every batch that is spooled streams
// through here; a step that changes articles on their way reads `in`
// article by article and hands on what it makes, which is checked here.
void spool_batch(ByteSource& in, const char* what, const char* whose, std::vector<char>& block,
                 const std::function<void(std::string_view)>& out) {
  BatchFraming framing;
  const auto broken = [&] { drell::fail(drell::format("%s %s.\n", whose, framing.error().c_str())); };
  copy(in, what, block, [&](std::string_view bytes) {
    if (!framing.feed(bytes)) broken();
    out(bytes);
  });
  if (!framing.end()) broken();
}

}  // namespace

drell::gateway_rec choose_gateway(dos::NameResolver& names, const std::string& path,
                                  const std::optional<std::string>& domain) {
  const std::uint16_t count = drell::count_gateways(names, path);
  if (count == 0)
    drell::fail(drell::format("No GATEWAY line in the [DRELL] section of %sTAMB.INI.\n", path.c_str()));
  drell::gateway_rec gateway;
  for (std::int16_t i = 1; i <= static_cast<std::int16_t>(count); ++i) {
    drell::get_gate(names, path, i, gateway);
    if (!domain || ascii::iequal(gateway.domain, *domain)) {
      if (gateway.spooldir.empty()) drell::fail(drell::format("Gateway %d has no spool directory.\n", i));
      return gateway;
    }
  }
  drell::fail(drell::format("No GATEWAY line for %s in %sTAMB.INI.\n", domain->c_str(), path.c_str()));
}

std::string drop_batch(dos::NameResolver& names, ByteSource& input, const std::string& spooldir,
                       const DropSettings& settings) {
  dos::FileCalls& calls = names.calls();
  PeekingSource raw(input);
  std::string_view head;
  if (!raw.peek(kHeadSize, head)) cannot_read(raw, "read");
  const InputHead form = classify_input(head);
  if (form.form == InputForm::kUnknown) {
    drell::fail(drell::format("Unknown batch type \"%s\" on standard input.\n", form.command.c_str()));
  }
  raw.skip(form.skip);

  std::unique_ptr<ByteSource> unpacked;
  if (form.form == InputForm::kCompressed) {
    if (!raw.peek(2, head)) cannot_read(raw, "read");
    if (head == "\x1f\x8b") {
      unpacked = std::make_unique<GunzipSource>(raw);
    } else {
      unpacked = std::make_unique<UnpackedSource>(raw);
    }
  }
  const char* what = unpacked ? "unpack" : "read";
  PeekingSource payload(unpacked ? *unpacked : static_cast<ByteSource&>(raw));
  if (!payload.peek(kHeadSize, head)) cannot_read(payload, what);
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

  const Spool spool{spooldir, settings};
  const std::string host_dir = names.resolve_directory(spooldir);
  std::string why;
  auto out = SpoolFile::create(calls, host_dir, ".newsdrop-", settings.min_free, why);
  if (!out) drell::fail(drell::format("Could not create a file in %s: %s.\n", spooldir.c_str(), why.c_str()));
  const auto put = [&](std::string_view bytes) {
    spool.write(*out, bytes, [&] {
      drell::fail(drell::format("Could not write %s: %s.\n", out->path().c_str(), out->error().c_str()));
    });
  };
  std::vector<char> block(kBlock);

  if (is_batch(head)) {
    const char* whose = unpacked ? "The unpacked batch" : "The batch on standard input";
    if (settings.converter != nullptr) {
      ConvertedBatch converted(payload, *settings.converter, whose, settings.plain);
      spool_batch(converted, what, whose, block, put);
    } else {
      spool_batch(payload, what, whose, block, put);
    }
  } else {
    // A bare article: its size goes in front of it, so it is counted on
    // its way through a scratch file in the spool first.
    auto article = SpoolFile::scratch(calls, host_dir, settings.min_free, why);
    if (!article)
      drell::fail(drell::format("Could not make a temporary file for the article: %s.\n", why.c_str()));
    const long long size = copy(payload, what, block, [&](std::string_view bytes) {
      spool.write(*article, bytes, [&] {
        drell::fail(drell::format("Could not write the temporary file of the article: %s.\n",
                                  article->error().c_str()));
      });
    });
    const auto read_back = [&](auto&& to) {
      for (long long at = 0; at < size;) {
        long n = article->read_at(at, block.data(), block.size());
        if (n <= 0) drell::fail("Could not read the temporary file of the article.\n");
        to(std::string_view(block.data(), static_cast<std::size_t>(n)));
        at += n;
      }
    };
    if (settings.converter != nullptr && size <= static_cast<long long>(kConvertLimit)) {
      // The conversion takes the article whole, and counts it anew.
      std::string text;
      text.reserve(static_cast<std::size_t>(size));
      read_back([&](std::string_view bytes) { text.append(bytes); });
      std::string notes;
      const std::string converted = converted_or_as_it_came(*settings.converter, text, notes);
      if (!notes.empty()) settings.converter->tell(1, notes);
      put(rnews_line(static_cast<long long>(converted.size())));
      put(converted);
    } else {
      put(rnews_line(size));
      read_back(put);
    }
  }

  if (!out->finish()) {
    drell::fail(
        drell::format("Could not flush %s to disk: %s.\n", out->path().c_str(), out->error().c_str()));
  }
  const std::int64_t now = dos::now();
  for (unsigned attempt = 0; attempt < kNameTries; ++attempt) {
    switch (out->publish(names, spool_name(now, dos::process_id(), attempt))) {
      case SpoolFile::Outcome::kPublished:
        return out->path();
      case SpoolFile::Outcome::kExists:
        continue;
      case SpoolFile::Outcome::kFailed:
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
