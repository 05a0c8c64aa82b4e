// Long sequences of archive updates checked against a model. The input chooses the kind of
// archive (native with or without a password, behind a stub or not, ZIP family, a directory
// out of order with gaps) and the operations; after every commit the archive, read again,
// must hold what the model says. Without a password, an add of an odd number of bytes writes a
// standard ZIP member (the choice takes no input, so that inputs keep their meaning).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "tests/archive/update_model.h"

using namespace brenquil;
using namespace brenquil::test;

namespace {

const std::string kStub = "#!/bin/sh\nexec the reader\n" + std::string(300, '\0');

[[noreturn]] void fail(unsigned maker, const std::string& done, const std::string& fault) {
  std::fprintf(stderr, "archive update fault (maker %u) after:%s\n  %s\n", maker, done.c_str(), fault.c_str());
  std::abort();
}

std::string check(const std::string& bytes, std::size_t stub, const Model& model) {
  TMemoryStream whole(bytes);
  TArchiver a;
  a.OpenArchive(whole, false);
  std::string fault = CheckArchive(a, model);
  if (!fault.empty() || stub == 0) return fault;
  TMemoryStream own(bytes.substr(stub));  // as a book behind the reader is read
  TArchiver b;
  b.OpenArchive(own, false);
  fault = CheckArchive(b, model);
  return fault.empty() ? fault : "from the archive's own start, " + fault;
}

// The member format of an add: standard for an odd number of bytes when the model has no
// password (standard members are never encrypted).
TArcMemberFormat formatFor(const Op& op, const Model& model) {
  return model.password.empty() && op.bytes.size() % 2 == 1 ? mfStandard : mfNative;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  Choices c(data, size);
  const unsigned maker = c.below(7);
  const bool zip = maker >= 3 && maker <= 5;
  const bool stub = maker == 2 || maker == 4;
  const bool scramble = maker >= 5;
  Model model;
  model.password = maker == 1 || maker == 4 ? "pw" : "";

  std::string done;
  TMemoryStream made(zip ? std::string("PK\x05\x06", 4) + std::string(18, '\0') : std::string());
  {
    TArchiver a;
    a.OpenArchive(made, !zip);
    a.Password = model.password;
    const unsigned members = 2 + c.below(3);
    for (unsigned i = 0; i < members; ++i) {
      const Op op = RandomOp(c, model, true);
      done += "\n  " + op.describe();
      a.MemberFormat = formatFor(op, model);
      if (const std::string fault = ApplyOp(a, model, op); !fault.empty()) fail(maker, done, fault);
    }
  }
  std::string bytes = made.DataString();
  if (scramble) bytes = Scramble(bytes, model, c, true, true);
  const std::size_t stubLength = stub ? kStub.size() : 0;
  if (stub) bytes = kStub + bytes;
  if (const std::string fault = check(bytes, stubLength, model); !fault.empty()) fail(maker, done + "\n  (made)", fault);

  for (int step = 0; step < 64 && !c.exhausted(); ++step) {
    const Op op = RandomOp(c, model);
    done += "\n  " + op.describe();
    TMemoryStream archive(bytes);
    std::string fault;
    {
      TArchiver a;
      a.OpenArchive(archive, false);
      a.Password = model.password;
      a.MemberFormat = formatFor(op, model);
      fault = ApplyOp(a, model, op);
    }
    if (!fault.empty()) fail(maker, done, fault);
    bytes = archive.DataString();
    if (stub && bytes.compare(0, kStub.size(), kStub) != 0) fail(maker, done, "the stub changed");
    if (const std::string after = check(bytes, stubLength, model); !after.empty()) fail(maker, done, after);
  }
  return 0;
}
