/*
 * Carries two-dimensional textures from the description of their storage to the upload of pixels.
 * storage only records format, size and level count; allocate, image and sub_image create the GL
 * storage on demand and note it in a mask with one bit per level. With ARB_texture_storage the
 * first use defines all levels at once and whole levels go through sub_image; without it
 * glTexImage2D defines them one by one. Image files come in through AsyncLoader, whose process is
 * called until it returns true and which ends in the same image call.
 */
#include "gl/texture2d.h"

#include "gl/bindrestore.h"
#include "gl/buffer.h"
#include "gl/extensions/arb_direct_state_access.h"
#include "gl/extensions/arb_texture_storage.h"
#include "gl/extensions/invalid_operation.h"
#include "gl/incompatible_data.h"
#include "gl/out_of_memory.h"
#include "gl/pixelstore.h"
#include "gl/rawdata.h"
#include "graphics/image.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>

#include <GL/gl.h>

namespace Qor::GL {

// Decodes an image file on any thread and uploads it through a pixel unpack buffer on the GL
// thread, in four steps.
class Texture2D::AsyncLoader : public Resource::AsyncLoader {
public:
    AsyncLoader(Texture2D &texture, IO::Seekable &io, bool srgb)
        : texture_(texture)
        , io_(io)
        , srgb_(srgb)
    {}

    // The odd steps touch GL.
    bool needs_sync() const override { return phase_ % 2 == 1; }

    // Runs one step and returns true once all are done. When upload reports lost contents, phase_
    // goes back to 1, so that the buffer is allocated, mapped and filled again from image_, which
    // is still decoded.
    bool process() override
    {
        switch (phase_) {
        case 0: decode(); break;
        case 1: map_buffer(); break;
        case 2: copy_pixels(); break;
        case 3:
            if (!upload()) {
                phase_ = 1;
                return false;
            }
            break;
        default: return true;
        }
        return ++phase_ > 3;
    }

private:
    void decode()
    {
        image_.load_io(io_);
        size_ = std::uint64_t(image_.height) * image_.stride;
        // A buffer's size is 32-bit.
        if (size_ > std::numeric_limits<unsigned>::max())
            throw incompatible_data("Texture2D::AsyncLoader::process");
    }

    void map_buffer()
    {
        // Null data allocate the buffer without filling it. An empty image is not mapped, and
        // copy_pixels then has nothing to do.
        buffer_.data(static_cast<unsigned>(size_), nullptr);
        mapped_ = size_ ? buffer_.map(WRITE_ONLY) : nullptr;
    }

    // Makes no GL call, only writes to the memory that map_buffer obtained, so the copy can run
    // off the GL thread.
    void copy_pixels()
    {
        if (size_)
            std::memcpy(mapped_, image_.pixels, size_);
    }

    // False when the buffer's contents were lost and must be written again.
    bool upload()
    {
        // Puts back the unpack buffer that was bound before, also when an exception passes.
        struct Restore {
            const Buffer *previous = Buffer::current(PIXEL_UNPACK_BUFFER);
            ~Restore()
            {
                if (previous)
                    previous->bind_to(PIXEL_UNPACK_BUFFER);
                else
                    Buffer::unbind_from(PIXEL_UNPACK_BUFFER);
            }
        } restore;
        buffer_.bind_to(PIXEL_UNPACK_BUFFER);
        // GL does not read from a mapped buffer, so it is unmapped before the upload. The result
        // tells whether the contents survived; an empty buffer was never mapped and counts as
        // kept.
        const bool kept = !size_ || buffer_.unmap();
        mapped_ = nullptr;
        if (!kept)
            return false;
        texture_.create_object();
        texture_.image(image_, srgb_, true);
        return true;
    }

    Texture2D &texture_;
    IO::Seekable &io_;
    bool srgb_;
    Buffer buffer_{PIXEL_UNPACK_BUFFER};
    void *mapped_ = nullptr;
    Graphics::Image image_;
    std::uint64_t size_ = 0;
    int phase_ = 0;
};

// ---- loader ----

Texture2D::Loader::Loader(Texture2D &texture)
    : DerivedObjectLoader<Texture2D, Texture::Loader>(texture)
{
    add_keywords();
}

Texture2D::Loader::Loader(Texture2D &texture, DataFile::Collection &collection)
    : DerivedObjectLoader<Texture2D, Texture::Loader>(texture, collection)
{
    add_keywords();
}

void Texture2D::Loader::add_keywords()
{
    add("raw_data", &Loader::raw_data);
    add("storage", &Loader::storage);
}

void Texture2D::Loader::raw_data(const std::string &bytes)
{
    Texture2D &texture = *obj;
    const PixelFormat format = get_base_pixelformat(texture.get_format());
    // The expected length follows from the storage's size and base format, so the storage has to
    // be given first. A wrong length is refused before GL reads from the string.
    check_raw_data(bytes, texture.width_, texture.height_, 1, format,
                   "Texture2D::Loader::raw_data");
    texture.image(0, format, UNSIGNED_BYTE, bytes.data());
}

void Texture2D::Loader::storage(PixelFormat format, unsigned width, unsigned height)
{
    obj->storage(format, width, height, 0);
}

// ---- texture ----

Texture2D::Texture2D(ResourceManager *manager)
    : Texture(GL_TEXTURE_2D, manager)
{}

// Drops the manager while the object is still a whole Texture2D: virtual calls made meanwhile
// reach its overrides, which they no longer would from the base destructor.
Texture2D::~Texture2D()
{
    set_manager(nullptr);
}

void Texture2D::storage(PixelFormat format, unsigned width, unsigned height, unsigned levels)
{
    // A width other than 0 marks a defined storage, as zero sizes are refused below. It is set
    // after the checks, so a refused call can be repeated with other values.
    if (width_)
        throw invalid_operation("Texture2D::storage");
    const unsigned limit = get_size_limit(GL_MAX_TEXTURE_SIZE);
    if (!width || !height || width > limit || height > limit)
        throw std::invalid_argument("Texture2D::storage");
    set_internal_format(format, "Texture2D::storage");
    width_ = width;
    height_ = height;
    // Requests beyond the chain are cut to it: 256 x 100 has 9 levels, so 20 gives 9, 3 stays 3
    // and 0 gives 9.
    levels_ = levels ? std::min(levels, get_n_levels()) : get_n_levels();
}

unsigned Texture2D::get_n_levels() const
{
    return static_cast<unsigned>(std::bit_width(std::max(width_, height_)));
}

void Texture2D::get_level_size(unsigned level, unsigned &width, unsigned &height) const
{
    // Shifting by 32 or more is undefined, hence the bound. A side that has run out stays at 1
    // while the other goes on: 256 x 4 gives 16 x 1 at level 4. At level 9 both are 0, which means
    // that there is no such level.
    width = level < 32 ? width_ >> level : 0;
    height = level < 32 ? height_ >> level : 0;
    if (width || height) {
        width = std::max(width, 1u);
        height = std::max(height, 1u);
    }
}

bool Texture2D::is_allocated(unsigned level) const
{
    return level < 32 && (allocated_ >> level & 1);
}

void Texture2D::allocate(unsigned level)
{
    if (!width_)
        throw invalid_operation("Texture2D::allocate");
    if (level >= levels_)
        throw std::invalid_argument("Texture2D::allocate");
    if (is_allocated(level))
        return;
    create_object();
    if (ARB_texture_storage) {
        const auto levels = static_cast<GLsizei>(levels_);
        const auto width = static_cast<GLsizei>(width_);
        const auto height = static_cast<GLsizei>(height_);
        // An error left by an earlier call would otherwise be taken for a failed allocation.
        clear_gl_errors();
        if (ARB_direct_state_access) {
            glTextureStorage2D(get_id(), levels, get_format(), width, height);
        } else {
            UnitZeroBinding binding(*this);
            glTexStorage2D(GL_TEXTURE_2D, levels, get_format(), width, height);
        }
        check_allocation("Texture2D::allocate");
        // The one call defined the whole chain. Immutable storage cannot be defined twice, so
        // every level's bit has to be set.
        allocated_ |= level_mask(levels_);
        return;
    }
    const PixelFormat base = get_base_pixelformat(get_format());
    // GL checks the client format against the internal one even without data, so a depth texture
    // has to pass a depth format here.
    image(level, base, get_default_data_type(base), nullptr);
}

void Texture2D::image(unsigned level, PixelFormat format, DataType type, const void *data)
{
    if (!width_)
        throw invalid_operation("Texture2D::image");
    if (level >= levels_)
        throw std::invalid_argument("Texture2D::image");
    unsigned width, height;
    get_level_size(level, width, height);
    if (ARB_texture_storage) {
        // glTexImage2D is an error on immutable storage, so the level goes in as a rectangle of
        // its full size.
        sub_image(level, 0, 0, width, height, format, type, data);
        return;
    }

    create_object();
    // Defining a level again reuses its storage.
    const bool first = !is_allocated(level);
    if (first)
        clear_gl_errors();
    {
        UnitZeroBinding binding(*this);
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(get_format()),
                     static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                     get_upload_format(format), type, data);
    }
    if (first)
        check_allocation("Texture2D::image");
    allocated_ |= std::uint32_t(1) << level;
    if (get_generate_mipmap() == GENERATE_ON_UPLOAD && level == 0) {
        generate_mipmap();
        // The generated levels now exist too. Without their bits allocate would define them anew
        // and lose their texels.
        allocated_ |= level_mask(get_n_levels());
    }
}

void Texture2D::sub_image(unsigned level, unsigned x, unsigned y, unsigned width,
                          unsigned height, PixelFormat format, DataType type, const void *data)
{
    if (!width_)
        throw invalid_operation("Texture2D::sub_image");
    create_object();
    // Without direct state access the texture has to stay on unit 0 until the upload below; the
    // optional keeps the binding alive to the end of the function.
    std::optional<UnitZeroBinding> binding;
    if (!ARB_direct_state_access)
        binding.emplace(*this);
    // Also refuses levels beyond the storage.
    allocate(level);
    const PixelFormat upload_format = get_upload_format(format);
    if (ARB_direct_state_access)
        glTextureSubImage2D(get_id(), static_cast<GLint>(level), static_cast<GLint>(x),
                            static_cast<GLint>(y), static_cast<GLsizei>(width),
                            static_cast<GLsizei>(height), upload_format, type, data);
    else
        glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(x),
                        static_cast<GLint>(y), static_cast<GLsizei>(width),
                        static_cast<GLsizei>(height), upload_format, type, data);
    if (get_generate_mipmap() == GENERATE_ON_UPLOAD && level == 0)
        generate_mipmap();
}

void Texture2D::image(const Graphics::Image &img, bool srgb, bool from_buffer)
{
    const PixelFormat format = pixelformat_from_graphics(img.format);
    // Refuses rows that the unpack state cannot describe before anything changes.
    const PixelStore store = PixelStore::from_image(img);
    if (!width_) {
        const unsigned levels = is_mipmapped(get_min_filter()) ? get_mipmap_levels() : 1;
        storage(storage_pixelformat_from_graphics(img.format, srgb), img.width, img.height,
                levels);
    } else if (img.width != width_ || img.height != height_) {
        throw incompatible_data("Texture2D::image");
    }
    // The image's row layout has to be in force during the upload. With from_buffer the null
    // pointer stands for offset 0 in the bound unpack buffer.
    BindRestore<PixelStore> binding(store);
    image(0, format, UNSIGNED_BYTE, from_buffer ? nullptr : img.pixels);
}

std::uint64_t Texture2D::get_data_size() const
{
    return get_id() ? std::uint64_t(width_) * height_ * get_pixel_size(get_format()) : 0;
}

void Texture2D::unload()
{
    delete_object();
    // Kept, the bits would make allocate skip levels that went away with the GL texture.
    allocated_ = 0;
}

Resource::AsyncLoader *Texture2D::load(IO::Seekable &io, const Resources *resources)
{
    // The loader holds references to the texture and the stream, so both have to outlive it.
    return new AsyncLoader(*this, io, get_srgb_conversion(resources));
}

} // namespace Qor::GL
