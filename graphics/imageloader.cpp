#include "graphics/imageloader.h"

#include "graphics/bmploader.h"
#include "graphics/jpegloader.h"
#include "graphics/pngloader.h"
#include "core/mutex.h"
#include "core/mutexlock.h"
#include "graphics/unsupported_image_format.h"
#include "io/bufferedfile.h"
#include "io/readfully.h"
#include "strings/formatter.h"

#include <vector>

#include <algorithm>

namespace Qor::Graphics {
namespace {

// The built-in loaders register from their own archive members, which nothing else names:
// naming them here keeps the linker from dropping them.
[[gnu::used]] constexpr bool (*builtin_loaders[])(const std::string &) = {
    &BmpLoader::detect, &JpegLoader::detect, &PngLoader::detect};

// Threads may open images at once, and loaders may register at any time.
struct Registry {
    Mutex mutex;
    std::vector<ImageLoader::RegisterBase *> loaders;
    bool unsorted = false;
};

Registry &registry()
{
    static Registry registry;
    return registry;
}

// Sorted on first use, when every registered loader is fully constructed.
std::vector<ImageLoader::RegisterBase *> sorted_loaders()
{
    Registry &r = registry();
    MutexLock lock(r.mutex);
    if (r.unsorted) {
        std::stable_sort(r.loaders.begin(), r.loaders.end(), [](auto *a, auto *b) {
            return a->get_signature_size() < b->get_signature_size();
        });
        r.unsorted = false;
    }
    return r.loaders;
}

// Up to size bytes from io; the stream may deliver them in pieces.
std::string read_signature(IO::Seekable &io, unsigned size)
{
    std::string signature(size, '\0');
    signature.resize(IO::read_fully(io, signature.data(), size));
    return signature;
}

std::string hex_bytes(const std::string &bytes)
{
    std::string text;
    for (const char c : bytes) {
        if (!text.empty())
            text += ' ';
        text += format("%02X", unsigned(static_cast<unsigned char>(c)));
    }
    return text;
}

} // namespace

ImageLoader::RegisterBase::RegisterBase()
{
    Registry &r = registry();
    MutexLock lock(r.mutex);
    r.loaders.push_back(this);
    r.unsorted = true;
}

ImageLoader::RegisterBase::~RegisterBase() = default;

ImageLoader::~ImageLoader() = default;

std::unique_ptr<ImageLoader> ImageLoader::open_io(IO::Seekable &io)
{
    const auto loaders = sorted_loaders();
    if (loaders.empty())
        throw unsupported_image_format("no loaders");

    const std::string read = read_signature(io, loaders.back()->get_signature_size());
    std::string signature = read;
    signature.resize(loaders.back()->get_signature_size(), '\0');

    std::unique_ptr<ImageLoader> loader;
    for (const RegisterBase *candidate : loaders) {
        if (candidate->detect(signature) && (loader = candidate->create(io)))
            break;
    }
    io.seek(0, IO::S_BEG);
    if (!loader)
        throw unsupported_image_format(hex_bytes(read));
    return loader;
}

std::unique_ptr<ImageLoader> ImageLoader::open_file(const std::string &file_name)
{
    auto file = std::make_unique<IO::BufferedFile>(file_name, IO::M_READ);
    std::unique_ptr<ImageLoader> loader;
    try {
        loader = open_io(*file);
    } catch (const unsupported_image_format &e) {
        throw unsupported_image_format(format("%s: %s", file_name, e.what()));
    }
    loader->file_ = std::move(file);
    return loader;
}

} // namespace Qor::Graphics
