#ifndef QOR_STRINGCODEC_DETECT_CODEC_H_
#define QOR_STRINGCODEC_DETECT_CODEC_H_

#include "stringcodec/codec.h"

#include <memory>
#include <string>

namespace Qor::StringCodec {

// Guesses the encoding of `data`: ASCII, else UTF-8 (what the UTF-8 codec reads, but for a
// character cut off by the end of the data), else ISO-8859-1, else Windows-1252. The codec
// throws on errors.
std::unique_ptr<Codec> detect_codec(const std::string &data);

} // namespace Qor::StringCodec

#endif
