#ifndef QOR_SHOW_DRAWABLES_H_
#define QOR_SHOW_DRAWABLES_H_

namespace Qor::DataFile {
class Collection;
}

namespace Qor::Show {

// Refuses, as a data_error naming its file, an item that the collection holds and the show
// would draw nothing with: a mesh without vertices or indices, a font without glyphs or a
// texture, a texture without its image or with a layer that lacks one. The loaders take such
// items; the show would play without the pictures they give.
void check_drawables(const DataFile::Collection &collection);

} // namespace Qor::Show

#endif
