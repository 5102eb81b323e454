#include "LayeringRules.h"

namespace layering {

// The architecture as a table, bottom layer first: each folder and the
// folders directly below it that it builds on (CMakeLists.txt links the same
// libraries in the same order). os/ never includes engine/; the engine's areas
// stack from base to player; the programs sit on top. A new folder (channel/,
// app/, platform/…, vendors/…) gets its row when it appears.
const LayerTable& treeLayers()
{
    static const LayerTable table {
        { "os/foundation", {} },
        { "os/gl", { "os/foundation" } },
        { "os/media", { "os/foundation" } },
        { "os/ui", { "os/media" } },
        // The web host program: its own code and the view layer's wire format.
        { "os/ui/webhost", { "os/ui" } },
        { "os/host", { "os/gl", "os/ui" } },

        { "engine/base", { "os/foundation" } },
        { "engine/files", { "engine/base" } },
        { "engine/script", { "engine/files" } },
        { "engine/net", { "engine/script" } },
        { "engine/storage", { "engine/net" } },
        { "engine/media", { "engine/storage", "os/media", "os/ui" } },
        { "engine/input", { "engine/script", "os/media", "os/ui" } },
        { "engine/render/gl", { "engine/script", "os/gl" } },
        { "engine/render/image", { "engine/render/gl" } },
        { "engine/render/font", { "engine/render/gl", "engine/net", "os/ui" } },
        { "engine/render/vector", { "engine/render/gl" } },
        { "engine/dom", { "engine/net" } },
        { "engine/render/canvas",
            { "engine/dom", "engine/storage", "engine/render/image", "engine/render/font", "engine/render/vector" } },
        { "engine/render/webgl", { "engine/render/canvas" } },
        { "engine/render/displaylist", { "engine/render/canvas", "engine/render/webgl" } },
        { "engine/runtime",
            { "engine/render/canvas", "engine/render/webgl", "engine/render/displaylist", "engine/media", "engine/input" } },
        { "engine/player", { "engine/runtime", "os/host" } },

        // The channel SDK: its core (string table, utilities, replies, the
        // server client and the branch seam every area asks for the current
        // view), the dialogs, the start-up reports, login, purchases, the
        // platform branch, and the TarvoSDK facade over them all.
        { "channel/core", { "os/ui" } },
        { "channel/dialogs", { "channel/core" } },
        { "channel/startup", { "channel/core" } },
        { "channel/login", { "channel/dialogs", "channel/startup" } },
        { "channel/pay", { "channel/dialogs", "channel/startup" } },
        { "channel/branch", { "channel/core" } },
        { "channel", { "channel/login", "channel/pay", "channel/branch" } },
        // Tests only: the channel SDK run by the host, as the app shell will.
        { "channel-host", { "channel", "os/host" } },

        // The vendor SDKs' stand-ins sit on os/, below the platform SDK.
        { "vendors/im", { "os/ui" } },
        { "vendors/im/kit", { "vendors/im" } },
        { "vendors/analytics", { "os/foundation" } },
        { "vendors/pay", { "os/ui" } },
        { "vendors/touch_synthesis", { "os/ui" } },
        { "vendors/trtc", { "os/media" } },
        // The voice-room client runs a room over the IM SDK and the audio
        // room kit.
        { "vendors/voice_scenario", { "vendors/im", "vendors/trtc" } },

        // The platform SDK stands on every os/ folder and on the vendor
        // stand-ins; its area folders stand on platform/core, never on the
        // engine, the channel or the app. platform/core stands on no other
        // platform folder.
        { "platform/core", { "os/host", "vendors/im/kit", "vendors/voice_scenario", "vendors/analytics" } },
        { "platform/usercenter", { "platform/core" } },
        // The coupon pages go on the panel navigator, route into the
        // companion app and make the main panel's coupon tab.
        { "platform/pay", { "platform/usercenter", "vendors/pay" } },
        // The touch-tool pages push onto the panel navigator.
        { "platform/touch_tools", { "platform/usercenter", "vendors/touch_synthesis" } },
        { "platform/account", { "platform/usercenter" } },
        { "platform/im_chat", { "platform/core", "platform/account" } },
        // The voice-room records; the voice pages go on the panel navigator.
        { "platform/voice_rooms", { "platform/usercenter" } },
        // The chat tab's pages open the chat screen and are opened by it.
        { "platform/im_groups", { "platform/im_chat" } },
        { "platform/login", { "platform/usercenter", "platform/account", "platform/im_chat" } },
        // The entry sits on top of the platform SDK: it calls every area.
        { "platform/sdk", { "platform/login", "platform/pay", "platform/touch_tools", "platform/im_groups" } },

        // The app sits on top: the shell joins the channel SDK and the engine.
        { "app", { "engine/player", "channel", "platform/sdk", "os/host" } },
        { "app/main", { "app" } },

        { "tools/embed-scripts", {} },
        { "tools/standin-server", {} },
        { "tools/standin-server/main", { "tools/standin-server" } },
        { "tools/ostrel-player", { "engine/player", "os/host" } },
        { "tools/tarvo-strings", { "os/foundation" } },
        { "tools/draw-images", {} },
        { "tools/tutorial-clip", {} },
        { "bench", { "engine/player" } },
        // Test helpers shared by every test folder.
        { "support", {} },
        // The layering test reads the tree and includes nothing of it.
        { "layering", {} },
    };
    return table;
}

} // namespace layering
