// The script functions of the pixel transfers and extensions. The typed
// array of each is taken after every other argument was converted.

#include "engine/render/webgl/WebGLRenderingContextBindings.h"

#include "engine/render/canvas/HTMLCanvasElement.h"
#include "engine/render/image/Image.h"
#include "engine/render/image/ImageEncoder.h"

namespace ostrel::webgl_binding {

namespace {

// Enums arrive as script numbers and pass through a signed integer; the cast to unsigned leaves
// the non-negative GL constants unchanged.
GLenum enumAt(const Arguments& a, size_t i)
{
    return static_cast<GLenum>(a.integer(i));
}

// Shared by the two canvas uploads, so both treat a missing canvas argument alike.
HTMLCanvasElement* canvasAt(const Arguments& a, size_t i)
{
    return a.objectAs<HTMLCanvasElement>(i, kHTMLCanvasElementClass);
}

} // namespace

// Each argument is converted in a statement of its own, which fixes the order; inside one argument
// list C++ would leave it open. The array comes last because converting an object to a number can
// run script code, which could change an array that was already taken.
JSValueRef compressedTexImage2D(Context& self, const Arguments& a)
{
    const GLenum target = enumAt(a, 0);
    const GLint level = a.integer(1);
    const GLenum internalFormat = enumAt(a, 2);
    const GLsizei width = a.integer(3), height = a.integer(4);
    const GLint border = a.integer(5);
    // A named local, so it lives until the context's call, which works on the view made from it,
    // has returned.
    const TypedArrayArgument data(a.context(), a.at(6));
    self.compressedTexImage2D(target, level, internalFormat, width, height, border, viewOf(a, 6, data));
    return nullptr;
}

// The array is argument 7 here and not 6: the two offsets take places 2 and 3, the format follows
// the size, and there is no border.
JSValueRef compressedTexSubImage2D(Context& self, const Arguments& a)
{
    const GLenum target = enumAt(a, 0);
    const GLint level = a.integer(1);
    const GLint x = a.integer(2), y = a.integer(3);
    const GLsizei width = a.integer(4), height = a.integer(5);
    const GLenum format = enumAt(a, 6);
    const TypedArrayArgument data(a.context(), a.at(7));
    self.compressedTexSubImage2D(target, level, x, y, width, height, format, viewOf(a, 7, data));
    return nullptr;
}

JSValueRef getExtension(Context& self, const Arguments& a)
{
    // The local reference is held until toResult has made the script's value from it.
    ObjectRef<WebGLExtensionObject> extension = self.getExtension(a.string(0));
    return toResult(a.context(), extension);
}

JSValueRef getSupportedExtensions(Context& self, const Arguments& a)
{
    const std::vector<std::string> names = self.getSupportedExtensions();
    std::vector<JSValueRef> values;
    values.reserve(names.size());
    for (const std::string& name : names)
        values.push_back(scriptString(a.context(), name));
    return JSObjectMakeArray(a.context(), values.size(), values.data(), nullptr);
}

JSValueRef readPixels(Context& self, const Arguments& a)
{
    const GLint x = a.integer(0), y = a.integer(1);
    const GLsizei width = a.integer(2), height = a.integer(3);
    const GLenum format = enumAt(a, 4), type = enumAt(a, 5);
    // The writable kind of argument, since here the pixels flow from GL into the script's array.
    WritableTypedArrayArgument destination(a.context(), a.at(6));
    self.readPixels(x, y, width, height, format, type, viewOf(a, 6, destination));
    // Has to follow readPixels, which fills the destination through the view; an earlier commit
    // would come before the pixels are there.
    destination.commit();
    return nullptr;
}

JSValueRef texImage2D(Context& self, const Arguments& a)
{
    // The argument count alone picks the form: nine arguments carry a size, a border and a typed
    // array, six carry an image. Any other count falls through both branches and the call does
    // nothing, without an error. A canvas has its own function, texImage2DCanvas.
    if (a.count() == 9) {
        const GLenum target = enumAt(a, 0);
        const GLint level = a.integer(1), internalFormat = a.integer(2);
        const GLsizei width = a.integer(3), height = a.integer(4);
        const GLint border = a.integer(5);
        const GLenum format = enumAt(a, 6), type = enumAt(a, 7);
        const TypedArrayArgument pixels(a.context(), a.at(8));
        self.texImage2DPixels(target, level, internalFormat, width, height, border, format, type, viewOf(a, 8, pixels));
    } else if (a.count() == 6) {
        self.texImage2DImage(enumAt(a, 0), a.integer(1), a.integer(2), enumAt(a, 3), enumAt(a, 4),
            a.objectAs<Image>(5, kImageClass));
    }
    return nullptr;
}

JSValueRef texSubImage2D(Context& self, const Arguments& a)
{
    // Nine arguments mean pixels, as in texImage2D, but places 2 and 3 hold the offsets here and
    // there is no border. The image form has seven arguments, two offsets in place of the one
    // internal format. Other counts do nothing.
    if (a.count() == 9) {
        const GLenum target = enumAt(a, 0);
        const GLint level = a.integer(1), x = a.integer(2), y = a.integer(3);
        const GLsizei width = a.integer(4), height = a.integer(5);
        const GLenum format = enumAt(a, 6), type = enumAt(a, 7);
        const TypedArrayArgument pixels(a.context(), a.at(8));
        self.texSubImage2DPixels(target, level, x, y, width, height, format, type, viewOf(a, 8, pixels));
    } else if (a.count() == 7) {
        self.texSubImage2DImage(enumAt(a, 0), a.integer(1), a.integer(2), a.integer(3), enumAt(a, 4), enumAt(a, 5),
            a.objectAs<Image>(6, kImageClass));
    }
    return nullptr;
}

JSValueRef texImage2DCanvas(Context& self, const Arguments& a)
{
    // There is no count check: the canvas is looked for at place 5, and with fewer than six
    // arguments the context is called with no canvas.
    self.texImage2DCanvas(enumAt(a, 0), a.integer(1), a.integer(2), enumAt(a, 3), enumAt(a, 4), canvasAt(a, 5));
    return nullptr;
}

JSValueRef texSubImage2DCanvas(Context& self, const Arguments& a)
{
    // Fewer than seven arguments act as no canvas (canvasAt reads a missing
    // one as none).
    self.texSubImage2DCanvas(enumAt(a, 0), a.integer(1), a.integer(2), a.integer(3), enumAt(a, 4), enumAt(a, 5),
        canvasAt(a, 6));
    return nullptr;
}

JSValueRef toTempFilePathSync(Context& self, const Arguments& a)
{
    // Takes eight arguments: six integers, a flag and the JPEG quality, which scriptJpegQuality
    // converts from the script's number first. The path is returned as a string without a check
    // for an empty one.
    const std::string path = self.toTempFilePathSync(a.integer(0), a.integer(1), a.integer(2), a.integer(3),
        a.integer(4), a.integer(5), a.boolean(6), scriptJpegQuality(a.number(7)));
    return scriptString(a.context(), path);
}

} // namespace ostrel::webgl_binding
