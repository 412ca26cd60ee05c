// The service's reply read from an arbitrary body, held to a strict JSON reader.

#include "app/site.h"
#include "json_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in = fuzz::bytes(data, size);
  const app::apiReply reply = app::readReply(in);
  const fuzz::JsonOracle oracle(in);
  oracle.checkBool("ok", reply.OK);
  oracle.checkText("error", reply.Error);
  oracle.checkText("name", reply.Name);
  oracle.checkText("page", reply.Page);
  oracle.checkInteger("saved", reply.Saved);
  oracle.checkInteger("requestsPlayed", reply.RequestsPlayed);
  return 0;
}
