/*
 * Carries one file operation from its work to the script's callback. run() stores the outcome
 * without touching script objects, so it can run on a worker; complete() then turns it into one
 * onError or onSuccess call. Both use m_result without a lock, so run() must have finished before
 * complete() starts.
 */
#include "engine/storage/FileSystemTask.h"

#include "engine/script/ScriptObject.h"
#include "engine/script/ScriptPropertyName.h"
#include "engine/script/ScriptValue.h"

#include <cstring>
#include <utility>

namespace ostrel {

FileSystemTask::FileSystemTask(ScriptObject* callback, FileReply reply, Work work)
    : m_callback(callback)
    , m_reply(reply)
    , m_work(std::move(work))
{
}

FileSystemTask::~FileSystemTask() = default;

void FileSystemTask::run()
{
    // Without work the result keeps its default code 0, which counts as success.
    if (m_work)
        m_result = m_work();
    // Frees the captured paths and bytes before the result is delivered.
    m_work = nullptr;
}

void FileSystemTask::complete()
{
    if (!m_callback)
        return;
    ScriptObject& callback = *m_callback;
    // Such a result still has code 0, so the script receives onError(0).
    const bool emptyList = m_reply == FileReply::kList && m_result.text.empty();
    if (m_result.code != kFsOk || emptyList) {
        ScriptValue code = ScriptValue::fromNumber(m_result.code);
        callback.callMethodByIndex(ScriptValueType::Undefined, ScriptPropertyName::kOnError, 1, &code);
        return;
    }
    ScriptValue arguments[2];
    size_t count = 0;
    switch (m_reply) {
    case FileReply::kNone:
        break;
    case FileReply::kText:
    case FileReply::kList:
        arguments[count++] = ScriptValue::fromString(m_result.text);
        break;
    case FileReply::kTextAndFlag:
        arguments[count++] = ScriptValue::fromString(m_result.text);
        arguments[count++] = ScriptValue::fromBool(m_result.flag);
        break;
    case FileReply::kReadData: {
        ByteBuffer& bytes = m_result.bytes;
        if (m_result.flag) {
            arguments[count++] = ScriptValue::fromTypedArray(ScriptValueType::ArrayBuffer, bytes.data(), bytes.size());
        } else if (bytes.isEmpty()) {
            arguments[count++] = ScriptValue::null();
        } else {
            // Text ends at its first NUL; FileUtils keeps a 0 byte after the
            // data, so the bytes are always terminated.
            const char* text = reinterpret_cast<const char*>(bytes.data());
            // The size bounds the search: the five bytes "ab", NUL, "cd" arrive as "ab".
            arguments[count++] = ScriptValue::fromString(text, strnlen(text, bytes.size()));
        }
        break;
    }
    }
    callback.callMethodByIndex(ScriptValueType::Undefined, ScriptPropertyName::kOnSuccess, count, arguments);
}

} // namespace ostrel
