/*
 * Turns script calls on the fs object into FileSystem operations. The script engine enters through
 * call(), which wraps the raw values in a ScriptArguments on its stack and hands an FsArguments
 * view of it to one adapter. The adapter reads each value by its fixed position, passes the values
 * on and converts the answer back to a script value. kFileSystemFunctions ties the script names to
 * the adapters and feeds both the listing and the installed object.
 */
#include "engine/runtime/FileSystemBinding.h"

#include "engine/runtime/NativeContext.h"
#include "engine/script/ScriptArguments.h"
#include "engine/script/ScriptRefs.h"
#include "engine/storage/FileSystem.h"

#include <string>

namespace ostrel {

namespace {

using Arguments = const ScriptArguments&;

// One call's arguments with the readers the fs functions need.
class FsArguments {
public:
    explicit FsArguments(Arguments arguments) : m_arguments(arguments) { }

    std::string text(size_t i) const { return m_arguments.string(i); }
    bool flag(size_t i) const { return m_arguments.boolean(i); }
    int32_t integer(size_t i) const { return m_arguments.integer(i); }
    // A copy of the bytes of an ArrayBuffer or typed array; empty otherwise.
    ByteBuffer bytes(size_t i) const
    {
        // The result owns its bytes, so a script that later writes to its array does not change
        // what the operation was given.
        TypedArrayArgument array(m_arguments.context(), m_arguments.at(i));
        ByteBuffer copy;
        if (!array.isEmpty())
            (void)copy.assign(array.data(), static_cast<size_t>(array.byteSize()));
        return copy;
    }
    // The callback object's native holder with the conversion's reference,
    // which goes when the call returns (the operation protects its own).
    ObjectRef<ScriptObject> callback(size_t i) const
    {
        JSValueRef value = m_arguments.at(i);
        // Being an object is the whole test: a plain object or an array passes as well as a
        // function, while a number or a text gives an empty reference.
        if (!value || !JSValueIsObject(m_arguments.context(), value))
            return {};
        return ObjectRef<ScriptObject>::adopt(ScriptObject::fromScript(m_arguments.context(), value));
    }
    JSValueRef undefined() const { return JSValueMakeUndefined(m_arguments.context()); }
    JSValueRef numberValue(double value) const { return scriptNumber(m_arguments.context(), value); }
    JSValueRef stringValue(const std::string& value) const { return scriptString(m_arguments.context(), value); }

private:
    // A reference, not a copy: an FsArguments may be passed by value cheaply, but must not outlive
    // the ScriptArguments that call() keeps on its stack.
    Arguments m_arguments;
};

Network* currentNetwork()
{
    NativeContext* context = NativeContext::current();
    return context ? context->network() : nullptr;
}

JSValueRef fsAccess(FsArguments a)
{
    // The temporary from callback() lives to the end of this full expression, so its reference is
    // held throughout the operation. Taking get() in a statement of its own would release that
    // reference before the operation could protect the object. The other adapters with a callback
    // rely on the same rule.
    FileSystem::access(a.text(0), a.callback(1).get(), a.flag(2));
    return a.undefined();
}

JSValueRef fsAppendFileString(FsArguments a)
{
    FileSystem::appendFileString(a.text(0), a.text(1), a.callback(2).get(), a.flag(3));
    return a.undefined();
}

JSValueRef fsAppendFileBin(FsArguments a)
{
    FileSystem::appendFileBin(a.text(0), a.bytes(1), a.callback(2).get(), a.flag(3));
    return a.undefined();
}

JSValueRef fsWriteFileString(FsArguments a)
{
    FileSystem::writeFileString(a.text(0), a.text(1), a.callback(2).get(), a.flag(3));
    return a.undefined();
}

JSValueRef fsWriteFileBin(FsArguments a)
{
    FileSystem::writeFileBin(a.text(0), a.bytes(1), a.callback(2).get(), a.flag(3));
    return a.undefined();
}

JSValueRef fsReadFile(FsArguments a)
{
    // The number stands between callback and flag. A script call with just a path and a callback
    // arrives here with integer 0 and flag false.
    FileSystem::readFile(a.text(0), a.callback(1).get(), a.integer(2), a.flag(3));
    return a.undefined();
}

JSValueRef fsRenameFile(FsArguments a)
{
    FileSystem::renameFile(a.text(0), a.text(1), a.callback(2).get(), a.flag(3));
    return a.undefined();
}

JSValueRef fsSaveFile(FsArguments a)
{
    FileSystem::saveFile(a.text(0), a.text(1), a.callback(2).get(), a.flag(3));
    return a.undefined();
}

JSValueRef fsStatFile(FsArguments a)
{
    // Here, as in mkdir and rmdir, one flag comes before the callback and one after it; swapping
    // their indexes would still compile.
    FileSystem::statFile(a.text(0), a.flag(1), a.callback(2).get(), a.flag(3));
    return a.undefined();
}

JSValueRef fsUnlink(FsArguments a)
{
    FileSystem::unlink(a.text(0), a.callback(1).get(), a.flag(2));
    return a.undefined();
}

JSValueRef fsMkdir(FsArguments a)
{
    FileSystem::mkdir(a.text(0), a.flag(1), a.callback(2).get(), a.flag(3));
    return a.undefined();
}

JSValueRef fsRmdir(FsArguments a)
{
    FileSystem::rmdir(a.text(0), a.flag(1), a.callback(2).get(), a.flag(3));
    return a.undefined();
}

JSValueRef fsReadDir(FsArguments a)
{
    FileSystem::readDir(a.text(0), a.callback(1).get(), a.flag(2));
    return a.undefined();
}

JSValueRef fsGetSavedFileList(FsArguments a)
{
    FileSystem::getSavedFileList(a.callback(0).get());
    return a.undefined();
}

JSValueRef fsRemoveSavedFile(FsArguments a)
{
    FileSystem::removeSavedFile(a.text(0), a.callback(1).get());
    return a.undefined();
}

JSValueRef fsUnzipFile(FsArguments a)
{
    FileSystem::unzipFile(a.text(0), a.text(1), a.callback(2).get());
    return a.undefined();
}

JSValueRef fsCopyFile(FsArguments a)
{
    FileSystem::copyFile(a.text(0), a.text(1), a.callback(2).get(), a.flag(3));
    return a.undefined();
}

JSValueRef fsDownloadFile(FsArguments a)
{
    return a.numberValue(FileSystem::downloadFile(currentNetwork(), a.text(0), a.text(1), a.text(2), a.callback(3).get()));
}

JSValueRef fsDownloadSubpack(FsArguments a)
{
    FileSystem::downloadSubpack(currentNetwork(), a.text(0), a.callback(1).get());
    return a.undefined();
}

JSValueRef fsUploadFile(FsArguments a)
{
    // Values are found by position alone. A call that leaves out one of the five texts moves its
    // callback to index 4, where it is read as text, and index 5 then gives no callback.
    return a.numberValue(FileSystem::uploadFile(currentNetwork(), a.text(0), a.text(1), a.text(2), a.text(3), a.text(4),
        a.callback(5).get()));
}

JSValueRef fsLoadFileWithSrc(FsArguments a)
{
    FileSystem::loadFileWithSrc(currentNetwork(), a.text(0), a.callback(1).get(), a.flag(2));
    return a.undefined();
}

JSValueRef fsToDiskPath(FsArguments a)
{
    return a.stringValue(FileSystem::toDiskPath(a.text(0)));
}

// The engine's calling convention around an fs function; `this` is ignored.
template <JSValueRef (*Function)(FsArguments)>
JSValueRef call(JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef values[], JSValueRef*)
{
    // Lives until Function has returned, which keeps the reference inside FsArguments valid.
    const ScriptArguments arguments(context, count, values);
    return Function(FsArguments(arguments));
}

// The adapter is a template argument, so each row gets a plain function of the type the engine
// calls. A new fs function needs both an adapter and a row.
constexpr ScriptFunctionEntry kFileSystemFunctions[] = {
    { "access", call<fsAccess> },
    { "appendFileString", call<fsAppendFileString> },
    { "appendFileBin", call<fsAppendFileBin> },
    { "writeFileString", call<fsWriteFileString> },
    { "writeFileBin", call<fsWriteFileBin> },
    { "readFile", call<fsReadFile> },
    { "renameFile", call<fsRenameFile> },
    { "saveFile", call<fsSaveFile> },
    { "statFile", call<fsStatFile> },
    { "unlink", call<fsUnlink> },
    { "mkdir", call<fsMkdir> },
    { "rmdir", call<fsRmdir> },
    { "readDir", call<fsReadDir> },
    { "getSavedFileList", call<fsGetSavedFileList> },
    { "removeSavedFile", call<fsRemoveSavedFile> },
    { "unzipFile", call<fsUnzipFile> },
    { "copyFile", call<fsCopyFile> },
    { "downloadFile", call<fsDownloadFile> },
    { "downloadSubpack", call<fsDownloadSubpack> },
    { "uploadFile", call<fsUploadFile> },
    { "loadFileWithSrc", call<fsLoadFileWithSrc> },
    { "toDiskPath", call<fsToDiskPath> },
};

} // namespace

// The span refers to an array with static storage, so callers may keep it for the whole run.
std::span<const ScriptFunctionEntry> fileSystemFunctions()
{
    return kFileSystemFunctions;
}

void installFileSystemObject(JSContextRef context, JSObjectRef target)
{
    (void)ScriptBinding::registerNamespace(context, target, "fs", kFileSystemFunctions);
}

} // namespace ostrel
