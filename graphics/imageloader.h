#ifndef QOR_GRAPHICS_IMAGELOADER_H_
#define QOR_GRAPHICS_IMAGELOADER_H_

#include "core/noncopyable.h"
#include "io/seekable.h"

#include <memory>
#include <string>

namespace Qor::Graphics {

class Image;

// A decoder bound to a stream; it decodes that stream, from its start, into one image.
class ImageLoader : private NonCopyable {
public:
    // One registered loader type. Constructing it adds it to the registry for good.
    class RegisterBase : private NonCopyable {
    public:
        virtual ~RegisterBase();
        // How many leading bytes detect needs.
        virtual unsigned get_signature_size() const = 0;
        // Whether data starting with signature is this loader's.
        virtual bool detect(const std::string &signature) const = 0;
        virtual std::unique_ptr<ImageLoader> create(IO::Seekable &io) const = 0;

    protected:
        RegisterBase();
    };

    virtual ~ImageLoader();
    virtual void load(Image &image) = 0;

    // The loader for the data in io, which is rewound to its start; the loader keeps a
    // reference to io. Throws unsupported_image_format listing the first bytes in hex, empty
    // for no bytes.
    static std::unique_ptr<ImageLoader> open_io(IO::Seekable &io);
    // The same for a file, which the loader owns.
    static std::unique_ptr<ImageLoader> open_file(const std::string &file_name);

private:
    std::unique_ptr<IO::Seekable> file_;
};

} // namespace Qor::Graphics

#endif
