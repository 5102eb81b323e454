/*
 * Connects script calls on a NativeAudio object to the engine's sound object. Each name in the two
 * tables leads to a small adapter, wrapped by a ScriptBinding template; the adapter converts the
 * script values, calls the sound and converts any result back. Construction looks up the running
 * context's audio engine and resource cache and hands both to the new sound. The class record at
 * the end ties the tables and the constructor together under the name scripts use.
 */
#include "engine/runtime/NativeAudioBinding.h"

#include "engine/media/NativeAudio.h"
#include "engine/media/OpenALAudioEngine.h"
#include "engine/runtime/MediaSystem.h"
#include "engine/runtime/NativeContext.h"
#include "engine/script/ScriptBinding.h"
#include "engine/script/ScriptRefs.h"

#include <cmath>

namespace ostrel {
namespace {

// A number property value; NaN (and anything that is no number) becomes 0.
float numberValue(JSContextRef context, JSValueRef value)
{
    const double number = ScriptImmediate::toNumber(context, value);
    return std::isnan(number) ? 0.0f : static_cast<float>(number);
}

// A null result reaches the script as undefined, here and in the other function adapters.
JSValueRef audioLoad(NativeAudio& self, const ScriptArguments& arguments)
{
    self.load(arguments.string(0));
    return nullptr;
}

JSValueRef audioPlay(NativeAudio& self, const ScriptArguments&)
{
    self.play();
    return nullptr;
}

JSValueRef audioPause(NativeAudio& self, const ScriptArguments&)
{
    self.pause();
    return nullptr;
}

JSValueRef audioStop(NativeAudio& self, const ScriptArguments&)
{
    self.stop();
    return nullptr;
}

JSValueRef audioDestroy(NativeAudio& self, const ScriptArguments&)
{
    self.destroy();
    return nullptr;
}

JSValueRef audioOnLoadError(NativeAudio& self, const ScriptArguments&)
{
    self.onLoadError();
    return nullptr;
}

JSValueRef audioSetCallbackObject(NativeAudio& self, const ScriptArguments& arguments)
{
    // A wrapper gives its bound object, any other object its holder; the
    // conversion's reference is dropped once the sound holds its own.
    ObjectRef<ScriptObject> object = ObjectRef<ScriptObject>::adopt(ScriptObject::fromScript(arguments.context(), arguments.at(0)));
    self.setCallbackObject(object.get());
    return nullptr;
}

JSValueRef audioSetTimeCallback(NativeAudio& self, const ScriptArguments& arguments)
{
    self.setTimeCallback(arguments.boolean(0));
    return nullptr;
}

JSValueRef audioDuration(NativeAudio& self, JSContextRef context) { return scriptNumber(context, self.duration()); }
JSValueRef audioCurrentTime(NativeAudio& self, JSContextRef context) { return scriptNumber(context, self.currentTime()); }
JSValueRef audioVolume(NativeAudio& self, JSContextRef context) { return scriptNumber(context, self.volume()); }
JSValueRef audioAutoplay(NativeAudio& self, JSContextRef context) { return scriptBoolean(context, self.autoplay()); }
JSValueRef audioLoop(NativeAudio& self, JSContextRef context) { return scriptBoolean(context, self.loop()); }
JSValueRef audioPaused(NativeAudio& self, JSContextRef context) { return scriptBoolean(context, self.isPaused()); }
// The sound is not consulted; scripts that read the property still get a number rather than
// undefined.
JSValueRef audioBuffered(NativeAudio&, JSContextRef context) { return scriptNumber(context, 0); }

// Assigning a value that converts to NaN calls setCurrentTime(0). Infinity passes the NaN check
// and reaches the sound as it is; the volume setter converts the same way.
void audioSetCurrentTime(NativeAudio& self, JSContextRef context, JSValueRef value) { self.setCurrentTime(numberValue(context, value)); }
void audioSetVolume(NativeAudio& self, JSContextRef context, JSValueRef value) { self.setVolume(numberValue(context, value)); }
void audioSetAutoplay(NativeAudio& self, JSContextRef context, JSValueRef value) { self.setAutoplay(ScriptImmediate::toBoolean(context, value)); }
void audioSetLoop(NativeAudio& self, JSContextRef context, JSValueRef value) { self.setLoop(ScriptImmediate::toBoolean(context, value)); }

// Works without a running context, media system or OpenAL engine: each missing step yields null,
// and the sound is still made with a null engine, a null cache or both. The cache is also null
// while the context has no network.
ScriptObject* newNativeAudio(const ScriptArguments&)
{
    NativeContext* context = NativeContext::current();
    MediaSystem* media = context ? context->mediaSystem() : nullptr;
    // Tests may install other engines; only the OpenAL engine plays voices.
    auto* engine = media ? dynamic_cast<OpenALAudioEngine*>(media->getAudioEngine()) : nullptr;
    return new NativeAudio(engine, context ? context->getResourceCache() : nullptr);
}

// The strings are the names scripts call and need not match the adapters: "onSetTimeCallback"
// leads to audioSetTimeCallback. Each wrapper is picked at compile time from the class record and
// the adapter's address.
const ScriptFunctionEntry kNativeAudioFunctions[] = {
    { "load", ScriptBinding::method<NativeAudio, kNativeAudioClass, &audioLoad> },
    { "play", ScriptBinding::method<NativeAudio, kNativeAudioClass, &audioPlay> },
    { "pause", ScriptBinding::method<NativeAudio, kNativeAudioClass, &audioPause> },
    { "stop", ScriptBinding::method<NativeAudio, kNativeAudioClass, &audioStop> },
    { "destroy", ScriptBinding::method<NativeAudio, kNativeAudioClass, &audioDestroy> },
    { "onLoadError", ScriptBinding::method<NativeAudio, kNativeAudioClass, &audioOnLoadError> },
    { "setCallbackObject", ScriptBinding::method<NativeAudio, kNativeAudioClass, &audioSetCallbackObject> },
    { "onSetTimeCallback", ScriptBinding::method<NativeAudio, kNativeAudioClass, &audioSetTimeCallback> },
};

// A null setter leaves an entry without a write path, as for duration, paused and buffered. A new
// writable property needs two adapters, one that returns the value and one that takes it.
const ScriptPropertyEntry kNativeAudioProperties[] = {
    { "duration", ScriptBinding::getter<NativeAudio, kNativeAudioClass, &audioDuration>, nullptr },
    { "currentTime", ScriptBinding::getter<NativeAudio, kNativeAudioClass, &audioCurrentTime>,
        ScriptBinding::setter<NativeAudio, kNativeAudioClass, &audioSetCurrentTime> },
    { "volume", ScriptBinding::getter<NativeAudio, kNativeAudioClass, &audioVolume>,
        ScriptBinding::setter<NativeAudio, kNativeAudioClass, &audioSetVolume> },
    { "autoplay", ScriptBinding::getter<NativeAudio, kNativeAudioClass, &audioAutoplay>,
        ScriptBinding::setter<NativeAudio, kNativeAudioClass, &audioSetAutoplay> },
    { "loop", ScriptBinding::getter<NativeAudio, kNativeAudioClass, &audioLoop>,
        ScriptBinding::setter<NativeAudio, kNativeAudioClass, &audioSetLoop> },
    { "paused", ScriptBinding::getter<NativeAudio, kNativeAudioClass, &audioPaused>, nullptr },
    { "buffered", ScriptBinding::getter<NativeAudio, kNativeAudioClass, &audioBuffered>, nullptr },
};

} // namespace

// The tables above already name this record, which works because the header declares it extern.
// With constinit the build fails unless the record can be set up at compile time, so code that
// runs during static initialisation elsewhere finds it complete.
constinit const ScriptClass kNativeAudioClass { "NativeAudio", nullptr, kNativeAudioFunctions, kNativeAudioProperties,
    ScriptBinding::constructor<kNativeAudioClass, &newNativeAudio> };

} // namespace ostrel
