#ifndef QOR_STRINGCODEC_CREATE_CODEC_H_
#define QOR_STRINGCODEC_CREATE_CODEC_H_

#include "stringcodec/codec.h"

#include <memory>
#include <string>

namespace Qor::StringCodec {

// Makes a codec from "name" or "name:mode". The name is compared without case and without any
// character but letters and digits ("UTF-8", "utf8", "Latin-1"); the mode is "throw" (the
// default), "ignore", "trans" or "transliterate". Throws std::invalid_argument "invalid error
// mode" or "unknown string codec".
std::unique_ptr<Codec> create_codec(const std::string &name);

} // namespace Qor::StringCodec

#endif
