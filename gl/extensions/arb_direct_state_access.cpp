/*
 * Holds the function pointers of GL's direct state access, which changes objects by name instead
 * of through a binding point, and decides whether they can be used. The pointers start null;
 * init() checks that the extension is not disabled, looks for the extension string or GL 4.5, and
 * has load_core() fill them in before it reports CORE. Code that calls through a pointer therefore
 * has to know first that ARB_direct_state_access is supported. A new function needs both a
 * definition and a line in load_core().
 */
#include "gl/extensions/arb_direct_state_access.h"

#include "gl/extensions/version.h"

namespace Qor::GL {

// Null is a constant initialiser, so it is in place before any constructor of a global runs and
// cannot overwrite a pointer loaded during start-up.
PFNGLBINDTEXTUREUNITPROC glBindTextureUnit = nullptr;
// Takes the read and the draw framebuffer by name, where 0 means the default framebuffer, and
// leaves the current framebuffer bindings alone.
PFNGLBLITNAMEDFRAMEBUFFERPROC glBlitNamedFramebuffer = nullptr;
PFNGLCHECKNAMEDFRAMEBUFFERSTATUSPROC glCheckNamedFramebufferStatus = nullptr;
PFNGLCLEARNAMEDBUFFERDATAPROC glClearNamedBufferData = nullptr;
PFNGLCLEARNAMEDBUFFERSUBDATAPROC glClearNamedBufferSubData = nullptr;
// The suffix has to fit the attachment: fv for float and normalised colour or for depth, iv for
// signed integer colour or for stencil, uiv for unsigned integer colour. fi clears depth and
// stencil in one call.
PFNGLCLEARNAMEDFRAMEBUFFERFIPROC glClearNamedFramebufferfi = nullptr;
PFNGLCLEARNAMEDFRAMEBUFFERFVPROC glClearNamedFramebufferfv = nullptr;
PFNGLCLEARNAMEDFRAMEBUFFERIVPROC glClearNamedFramebufferiv = nullptr;
PFNGLCLEARNAMEDFRAMEBUFFERUIVPROC glClearNamedFramebufferuiv = nullptr;
// These only fill storage that exists already. There is no named form of glCompressedTexImage*, so
// the storage has to come from glTextureStorage* first.
PFNGLCOMPRESSEDTEXTURESUBIMAGE1DPROC glCompressedTextureSubImage1D = nullptr;
PFNGLCOMPRESSEDTEXTURESUBIMAGE2DPROC glCompressedTextureSubImage2D = nullptr;
PFNGLCOMPRESSEDTEXTURESUBIMAGE3DPROC glCompressedTextureSubImage3D = nullptr;
// Source and destination may be the same buffer, but then the two ranges must not overlap.
PFNGLCOPYNAMEDBUFFERSUBDATAPROC glCopyNamedBufferSubData = nullptr;
// Only the destination texture is named. The pixels still come from the framebuffer bound for
// reading, so that binding matters here.
PFNGLCOPYTEXTURESUBIMAGE1DPROC glCopyTextureSubImage1D = nullptr;
PFNGLCOPYTEXTURESUBIMAGE2DPROC glCopyTextureSubImage2D = nullptr;
PFNGLCOPYTEXTURESUBIMAGE3DPROC glCopyTextureSubImage3D = nullptr;
// Unlike glGen*, which only reserves names until the first bind, the glCreate* functions make
// initialised objects. The named functions need such an object, so a fresh name from glGenBuffers
// will not do.
PFNGLCREATEBUFFERSPROC glCreateBuffers = nullptr;
PFNGLCREATEFRAMEBUFFERSPROC glCreateFramebuffers = nullptr;
PFNGLCREATEPROGRAMPIPELINESPROC glCreateProgramPipelines = nullptr;
PFNGLCREATEQUERIESPROC glCreateQueries = nullptr;
PFNGLCREATERENDERBUFFERSPROC glCreateRenderbuffers = nullptr;
PFNGLCREATESAMPLERSPROC glCreateSamplers = nullptr;
// Takes the texture target as well, which stays fixed for the life of the texture. This is why the
// later texture calls have no target argument.
PFNGLCREATETEXTURESPROC glCreateTextures = nullptr;
PFNGLCREATETRANSFORMFEEDBACKSPROC glCreateTransformFeedbacks = nullptr;
PFNGLCREATEVERTEXARRAYSPROC glCreateVertexArrays = nullptr;
PFNGLDISABLEVERTEXARRAYATTRIBPROC glDisableVertexArrayAttrib = nullptr;
PFNGLENABLEVERTEXARRAYATTRIBPROC glEnableVertexArrayAttrib = nullptr;
// Valid only for a mapping made with GL_MAP_FLUSH_EXPLICIT_BIT. The offset counts from the start
// of the mapped range: for a mapping that begins at byte 256, offset 16 flushes from byte 272 of
// the buffer.
PFNGLFLUSHMAPPEDNAMEDBUFFERRANGEPROC glFlushMappedNamedBufferRange = nullptr;
// Derives the smaller levels from the base level, so it has to be called again after the base
// level's pixels change.
PFNGLGENERATETEXTUREMIPMAPPROC glGenerateTextureMipmap = nullptr;
// Takes the size of the caller's memory, as glGetTextureImage does, and GL reports an error
// instead of writing past it.
PFNGLGETCOMPRESSEDTEXTUREIMAGEPROC glGetCompressedTextureImage = nullptr;
// The 64-bit form is for sizes and offsets that can pass 2^31 - 1, the largest value the iv form
// can return.
PFNGLGETNAMEDBUFFERPARAMETERI64VPROC glGetNamedBufferParameteri64v = nullptr;
PFNGLGETNAMEDBUFFERPARAMETERIVPROC glGetNamedBufferParameteriv = nullptr;
PFNGLGETNAMEDBUFFERPOINTERVPROC glGetNamedBufferPointerv = nullptr;
PFNGLGETNAMEDBUFFERSUBDATAPROC glGetNamedBufferSubData = nullptr;
PFNGLGETNAMEDFRAMEBUFFERATTACHMENTPARAMETERIVPROC glGetNamedFramebufferAttachmentParameteriv = nullptr;
PFNGLGETNAMEDFRAMEBUFFERPARAMETERIVPROC glGetNamedFramebufferParameteriv = nullptr;
PFNGLGETNAMEDRENDERBUFFERPARAMETERIVPROC glGetNamedRenderbufferParameteriv = nullptr;
// These write a query's result into a buffer at a byte offset, so the program need not wait to
// read it back itself.
PFNGLGETQUERYBUFFEROBJECTI64VPROC glGetQueryBufferObjecti64v = nullptr;
PFNGLGETQUERYBUFFEROBJECTIVPROC glGetQueryBufferObjectiv = nullptr;
PFNGLGETQUERYBUFFEROBJECTUI64VPROC glGetQueryBufferObjectui64v = nullptr;
PFNGLGETQUERYBUFFEROBJECTUIVPROC glGetQueryBufferObjectuiv = nullptr;
PFNGLGETTEXTUREIMAGEPROC glGetTextureImage = nullptr;
PFNGLGETTEXTURELEVELPARAMETERFVPROC glGetTextureLevelParameterfv = nullptr;
PFNGLGETTEXTURELEVELPARAMETERIVPROC glGetTextureLevelParameteriv = nullptr;
PFNGLGETTEXTUREPARAMETERIIVPROC glGetTextureParameterIiv = nullptr;
PFNGLGETTEXTUREPARAMETERIUIVPROC glGetTextureParameterIuiv = nullptr;
PFNGLGETTEXTUREPARAMETERFVPROC glGetTextureParameterfv = nullptr;
PFNGLGETTEXTUREPARAMETERIVPROC glGetTextureParameteriv = nullptr;
// The i64_v form reads the start and size of one indexed buffer binding and i_v the buffer bound
// there; iv takes no index and reads the state of the whole object.
PFNGLGETTRANSFORMFEEDBACKI64_VPROC glGetTransformFeedbacki64_v = nullptr;
PFNGLGETTRANSFORMFEEDBACKI_VPROC glGetTransformFeedbacki_v = nullptr;
PFNGLGETTRANSFORMFEEDBACKIVPROC glGetTransformFeedbackiv = nullptr;
// The 64-bit form exists for the binding offset, which may not fit an int.
PFNGLGETVERTEXARRAYINDEXED64IVPROC glGetVertexArrayIndexed64iv = nullptr;
PFNGLGETVERTEXARRAYINDEXEDIVPROC glGetVertexArrayIndexediv = nullptr;
PFNGLGETVERTEXARRAYIVPROC glGetVertexArrayiv = nullptr;
// After either call the named attachments hold undefined contents until they are drawn or cleared
// again.
PFNGLINVALIDATENAMEDFRAMEBUFFERDATAPROC glInvalidateNamedFramebufferData = nullptr;
PFNGLINVALIDATENAMEDFRAMEBUFFERSUBDATAPROC glInvalidateNamedFramebufferSubData = nullptr;
// The access arguments differ: this one takes a single value such as those of BufferAccess, while
// glMapNamedBufferRange takes a combination of GL_MAP_* bits. One cannot stand in for the other.
PFNGLMAPNAMEDBUFFERPROC glMapNamedBuffer = nullptr;
PFNGLMAPNAMEDBUFFERRANGEPROC glMapNamedBufferRange = nullptr;
// Can be called again to replace the storage with one of another size. After glNamedBufferStorage
// the storage is immutable, and this call fails.
PFNGLNAMEDBUFFERDATAPROC glNamedBufferData = nullptr;
PFNGLNAMEDBUFFERSTORAGEPROC glNamedBufferStorage = nullptr;
// On immutable storage this works only if GL_DYNAMIC_STORAGE_BIT was given when the storage was
// made.
PFNGLNAMEDBUFFERSUBDATAPROC glNamedBufferSubData = nullptr;
PFNGLNAMEDFRAMEBUFFERDRAWBUFFERPROC glNamedFramebufferDrawBuffer = nullptr;
PFNGLNAMEDFRAMEBUFFERDRAWBUFFERSPROC glNamedFramebufferDrawBuffers = nullptr;
PFNGLNAMEDFRAMEBUFFERPARAMETERIPROC glNamedFramebufferParameteri = nullptr;
PFNGLNAMEDFRAMEBUFFERREADBUFFERPROC glNamedFramebufferReadBuffer = nullptr;
PFNGLNAMEDFRAMEBUFFERRENDERBUFFERPROC glNamedFramebufferRenderbuffer = nullptr;
// Attaches a whole level, which makes the attachment layered for array, 3D and cube textures. The
// Layer form attaches one layer; for a cube map the layer is the face number, 0 to 5.
PFNGLNAMEDFRAMEBUFFERTEXTUREPROC glNamedFramebufferTexture = nullptr;
PFNGLNAMEDFRAMEBUFFERTEXTURELAYERPROC glNamedFramebufferTextureLayer = nullptr;
PFNGLNAMEDRENDERBUFFERSTORAGEPROC glNamedRenderbufferStorage = nullptr;
PFNGLNAMEDRENDERBUFFERSTORAGEMULTISAMPLEPROC glNamedRenderbufferStorageMultisample = nullptr;
PFNGLTEXTUREBUFFERPROC glTextureBuffer = nullptr;
PFNGLTEXTUREBUFFERRANGEPROC glTextureBufferRange = nullptr;
PFNGLTEXTUREPARAMETERIIVPROC glTextureParameterIiv = nullptr;
PFNGLTEXTUREPARAMETERIUIVPROC glTextureParameterIuiv = nullptr;
PFNGLTEXTUREPARAMETERFPROC glTextureParameterf = nullptr;
PFNGLTEXTUREPARAMETERFVPROC glTextureParameterfv = nullptr;
PFNGLTEXTUREPARAMETERIPROC glTextureParameteri = nullptr;
PFNGLTEXTUREPARAMETERIVPROC glTextureParameteriv = nullptr;
// Allocates all levels at once and for good; size and format cannot change afterwards. A full
// chain for 256 x 256 has 9 levels, from 256 down to 1.
PFNGLTEXTURESTORAGE1DPROC glTextureStorage1D = nullptr;
PFNGLTEXTURESTORAGE2DPROC glTextureStorage2D = nullptr;
PFNGLTEXTURESTORAGE2DMULTISAMPLEPROC glTextureStorage2DMultisample = nullptr;
PFNGLTEXTURESTORAGE3DPROC glTextureStorage3D = nullptr;
PFNGLTEXTURESTORAGE3DMULTISAMPLEPROC glTextureStorage3DMultisample = nullptr;
PFNGLTEXTURESUBIMAGE1DPROC glTextureSubImage1D = nullptr;
PFNGLTEXTURESUBIMAGE2DPROC glTextureSubImage2D = nullptr;
// Also fills cube maps: zoffset is then the first face and depth the number of faces.
PFNGLTEXTURESUBIMAGE3DPROC glTextureSubImage3D = nullptr;
PFNGLTRANSFORMFEEDBACKBUFFERBASEPROC glTransformFeedbackBufferBase = nullptr;
PFNGLTRANSFORMFEEDBACKBUFFERRANGEPROC glTransformFeedbackBufferRange = nullptr;
// Returns GL_FALSE when the contents were lost while mapped, in which case the data has to be
// written again.
PFNGLUNMAPNAMEDBUFFERPROC glUnmapNamedBuffer = nullptr;
PFNGLVERTEXARRAYATTRIBBINDINGPROC glVertexArrayAttribBinding = nullptr;
PFNGLVERTEXARRAYATTRIBFORMATPROC glVertexArrayAttribFormat = nullptr;
PFNGLVERTEXARRAYATTRIBIFORMATPROC glVertexArrayAttribIFormat = nullptr;
PFNGLVERTEXARRAYATTRIBLFORMATPROC glVertexArrayAttribLFormat = nullptr;
// Set per buffer binding, so it affects every attribute that reads from that binding. 0 advances
// per vertex, n once every n instances.
PFNGLVERTEXARRAYBINDINGDIVISORPROC glVertexArrayBindingDivisor = nullptr;
// The index buffer is part of the vertex array's state, so it comes back whenever that vertex
// array is bound.
PFNGLVERTEXARRAYELEMENTBUFFERPROC glVertexArrayElementBuffer = nullptr;
PFNGLVERTEXARRAYVERTEXBUFFERPROC glVertexArrayVertexBuffer = nullptr;
PFNGLVERTEXARRAYVERTEXBUFFERSPROC glVertexArrayVertexBuffers = nullptr;

namespace {

// Fills the pointers in the order of their definitions, which is plain character order with
// capitals before small letters, so the two lists can be compared line by line. init() calls it on
// both of its successful paths.
void load_core()
{
    // The string is the name that is looked up, so it has to match the function exactly, including
    // upper and lower case.
    load_proc(glBindTextureUnit, "glBindTextureUnit");
    load_proc(glBlitNamedFramebuffer, "glBlitNamedFramebuffer");
    load_proc(glCheckNamedFramebufferStatus, "glCheckNamedFramebufferStatus");
    load_proc(glClearNamedBufferData, "glClearNamedBufferData");
    load_proc(glClearNamedBufferSubData, "glClearNamedBufferSubData");
    load_proc(glClearNamedFramebufferfi, "glClearNamedFramebufferfi");
    load_proc(glClearNamedFramebufferfv, "glClearNamedFramebufferfv");
    load_proc(glClearNamedFramebufferiv, "glClearNamedFramebufferiv");
    load_proc(glClearNamedFramebufferuiv, "glClearNamedFramebufferuiv");
    load_proc(glCompressedTextureSubImage1D, "glCompressedTextureSubImage1D");
    load_proc(glCompressedTextureSubImage2D, "glCompressedTextureSubImage2D");
    load_proc(glCompressedTextureSubImage3D, "glCompressedTextureSubImage3D");
    load_proc(glCopyNamedBufferSubData, "glCopyNamedBufferSubData");
    load_proc(glCopyTextureSubImage1D, "glCopyTextureSubImage1D");
    load_proc(glCopyTextureSubImage2D, "glCopyTextureSubImage2D");
    load_proc(glCopyTextureSubImage3D, "glCopyTextureSubImage3D");
    load_proc(glCreateBuffers, "glCreateBuffers");
    load_proc(glCreateFramebuffers, "glCreateFramebuffers");
    load_proc(glCreateProgramPipelines, "glCreateProgramPipelines");
    load_proc(glCreateQueries, "glCreateQueries");
    load_proc(glCreateRenderbuffers, "glCreateRenderbuffers");
    load_proc(glCreateSamplers, "glCreateSamplers");
    load_proc(glCreateTextures, "glCreateTextures");
    load_proc(glCreateTransformFeedbacks, "glCreateTransformFeedbacks");
    load_proc(glCreateVertexArrays, "glCreateVertexArrays");
    load_proc(glDisableVertexArrayAttrib, "glDisableVertexArrayAttrib");
    load_proc(glEnableVertexArrayAttrib, "glEnableVertexArrayAttrib");
    load_proc(glFlushMappedNamedBufferRange, "glFlushMappedNamedBufferRange");
    load_proc(glGenerateTextureMipmap, "glGenerateTextureMipmap");
    load_proc(glGetCompressedTextureImage, "glGetCompressedTextureImage");
    load_proc(glGetNamedBufferParameteri64v, "glGetNamedBufferParameteri64v");
    load_proc(glGetNamedBufferParameteriv, "glGetNamedBufferParameteriv");
    load_proc(glGetNamedBufferPointerv, "glGetNamedBufferPointerv");
    load_proc(glGetNamedBufferSubData, "glGetNamedBufferSubData");
    load_proc(glGetNamedFramebufferAttachmentParameteriv, "glGetNamedFramebufferAttachmentParameteriv");
    load_proc(glGetNamedFramebufferParameteriv, "glGetNamedFramebufferParameteriv");
    load_proc(glGetNamedRenderbufferParameteriv, "glGetNamedRenderbufferParameteriv");
    load_proc(glGetQueryBufferObjecti64v, "glGetQueryBufferObjecti64v");
    load_proc(glGetQueryBufferObjectiv, "glGetQueryBufferObjectiv");
    load_proc(glGetQueryBufferObjectui64v, "glGetQueryBufferObjectui64v");
    load_proc(glGetQueryBufferObjectuiv, "glGetQueryBufferObjectuiv");
    load_proc(glGetTextureImage, "glGetTextureImage");
    load_proc(glGetTextureLevelParameterfv, "glGetTextureLevelParameterfv");
    load_proc(glGetTextureLevelParameteriv, "glGetTextureLevelParameteriv");
    // Iiv and iv differ by one capital letter but name different functions with the same parameter
    // types, so a mix-up here would still compile.
    load_proc(glGetTextureParameterIiv, "glGetTextureParameterIiv");
    load_proc(glGetTextureParameterIuiv, "glGetTextureParameterIuiv");
    load_proc(glGetTextureParameterfv, "glGetTextureParameterfv");
    load_proc(glGetTextureParameteriv, "glGetTextureParameteriv");
    load_proc(glGetTransformFeedbacki64_v, "glGetTransformFeedbacki64_v");
    load_proc(glGetTransformFeedbacki_v, "glGetTransformFeedbacki_v");
    load_proc(glGetTransformFeedbackiv, "glGetTransformFeedbackiv");
    load_proc(glGetVertexArrayIndexed64iv, "glGetVertexArrayIndexed64iv");
    load_proc(glGetVertexArrayIndexediv, "glGetVertexArrayIndexediv");
    load_proc(glGetVertexArrayiv, "glGetVertexArrayiv");
    load_proc(glInvalidateNamedFramebufferData, "glInvalidateNamedFramebufferData");
    load_proc(glInvalidateNamedFramebufferSubData, "glInvalidateNamedFramebufferSubData");
    load_proc(glMapNamedBuffer, "glMapNamedBuffer");
    load_proc(glMapNamedBufferRange, "glMapNamedBufferRange");
    load_proc(glNamedBufferData, "glNamedBufferData");
    load_proc(glNamedBufferStorage, "glNamedBufferStorage");
    load_proc(glNamedBufferSubData, "glNamedBufferSubData");
    load_proc(glNamedFramebufferDrawBuffer, "glNamedFramebufferDrawBuffer");
    load_proc(glNamedFramebufferDrawBuffers, "glNamedFramebufferDrawBuffers");
    load_proc(glNamedFramebufferParameteri, "glNamedFramebufferParameteri");
    load_proc(glNamedFramebufferReadBuffer, "glNamedFramebufferReadBuffer");
    load_proc(glNamedFramebufferRenderbuffer, "glNamedFramebufferRenderbuffer");
    load_proc(glNamedFramebufferTexture, "glNamedFramebufferTexture");
    load_proc(glNamedFramebufferTextureLayer, "glNamedFramebufferTextureLayer");
    load_proc(glNamedRenderbufferStorage, "glNamedRenderbufferStorage");
    load_proc(glNamedRenderbufferStorageMultisample, "glNamedRenderbufferStorageMultisample");
    load_proc(glTextureBuffer, "glTextureBuffer");
    load_proc(glTextureBufferRange, "glTextureBufferRange");
    load_proc(glTextureParameterIiv, "glTextureParameterIiv");
    load_proc(glTextureParameterIuiv, "glTextureParameterIuiv");
    load_proc(glTextureParameterf, "glTextureParameterf");
    load_proc(glTextureParameterfv, "glTextureParameterfv");
    load_proc(glTextureParameteri, "glTextureParameteri");
    load_proc(glTextureParameteriv, "glTextureParameteriv");
    load_proc(glTextureStorage1D, "glTextureStorage1D");
    load_proc(glTextureStorage2D, "glTextureStorage2D");
    load_proc(glTextureStorage2DMultisample, "glTextureStorage2DMultisample");
    load_proc(glTextureStorage3D, "glTextureStorage3D");
    load_proc(glTextureStorage3DMultisample, "glTextureStorage3DMultisample");
    load_proc(glTextureSubImage1D, "glTextureSubImage1D");
    load_proc(glTextureSubImage2D, "glTextureSubImage2D");
    load_proc(glTextureSubImage3D, "glTextureSubImage3D");
    load_proc(glTransformFeedbackBufferBase, "glTransformFeedbackBufferBase");
    load_proc(glTransformFeedbackBufferRange, "glTransformFeedbackBufferRange");
    load_proc(glUnmapNamedBuffer, "glUnmapNamedBuffer");
    load_proc(glVertexArrayAttribBinding, "glVertexArrayAttribBinding");
    load_proc(glVertexArrayAttribFormat, "glVertexArrayAttribFormat");
    load_proc(glVertexArrayAttribIFormat, "glVertexArrayAttribIFormat");
    load_proc(glVertexArrayAttribLFormat, "glVertexArrayAttribLFormat");
    load_proc(glVertexArrayBindingDivisor, "glVertexArrayBindingDivisor");
    load_proc(glVertexArrayElementBuffer, "glVertexArrayElementBuffer");
    load_proc(glVertexArrayVertexBuffer, "glVertexArrayVertexBuffer");
    load_proc(glVertexArrayVertexBuffers, "glVertexArrayVertexBuffers");
}

// Has internal linkage, so each extension's file can have an init() of its own.
Extension::SupportLevel init()
{
    if (is_disabled("GL_ARB_direct_state_access"))
        return Extension::UNSUPPORTED;
    // Covers contexts older than 4.5 that offer the extension. Its functions carry no ARB suffix,
    // so the same names are loaded as for the core version.
    if (is_supported("GL_ARB_direct_state_access")) {
        load_core();
        return Extension::CORE;
    }
    // Reached when the extension string is absent; from 4.5 on the functions belong to core GL.
    if (check_version(Version(4, 5), Version())) {
        load_core();
        return Extension::CORE;
    }
    return Extension::UNSUPPORTED;
}

} // namespace

// Ties the extension's name to the function that decides its level.
Extension ARB_direct_state_access("GL_ARB_direct_state_access", init);

} // namespace Qor::GL
