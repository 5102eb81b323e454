#include "tools/standin-server/AdvertPictures.h"

#include "tools/standin-server/PlatformCipher.h"
#include "tools/standin-server/PlatformService.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <memory>
#include <string>
#include <utility>

namespace standin {
namespace {

// A decoded PNG, four bytes a pixel.
struct Picture {
    int width = 0;
    int height = 0;
    std::shared_ptr<unsigned char> rgba;

    const unsigned char* at(int x, int y) const { return rgba.get() + (static_cast<size_t>(y) * width + x) * 4; }
    bool dark(int x, int y) const { return at(x, y)[3] > 200 && at(x, y)[0] < 60; }
    bool light(int x, int y) const { return at(x, y)[3] > 200 && at(x, y)[0] > 200; }
};

Picture decode(const std::string& png)
{
    Picture picture;
    int channels = 0;
    picture.rgba.reset(stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()),
                           static_cast<int>(png.size()), &picture.width, &picture.height, &channels, 4),
        stbi_image_free);
    return picture;
}

StringResponse get(PlatformService& service, const std::string& name, const std::string& host)
{
    Request request { http::verb::get, "/sdk/advert/" + name, 11 };
    request.set(http::field::host, host);
    request.prepare_payload();
    return std::get<StringResponse>(service.handle(request, "advert/" + name));
}

// The official-account code is a real QR code of the address the client
// reached: white quiet zone, the three finder squares in the corners, and a
// code that differs with the address.
TEST(AdvertPictures, OfficialCodeIsAQrCodeOfTheServersAddress)
{
    PlatformService service(nlohmann::json::object(),
        PlatformCipher("Kq7WmZx2Rb9TfLp4Yc8NvHs3Ja6DgUe5", "3a91c7e52b84f16d9e2c5a73b18f4d62"));
    const StringResponse reply = get(service, "official.png", "127.0.0.1:4567");
    ASSERT_EQ(reply.result(), http::status::ok);
    EXPECT_EQ(reply[http::field::content_type], "image/png");
    const Picture code = decode(reply.body());
    ASSERT_TRUE(code.rgba);
    ASSERT_EQ(code.width, code.height);
    // Four pixels a module, four modules of quiet zone: 21 + 4k modules.
    ASSERT_EQ(code.width % 4, 0);
    const int modules = code.width / 4 - 8;
    ASSERT_GE(modules, 21);
    ASSERT_EQ((modules - 21) % 4, 0);
    const auto module = [&](int mx, int my) { return code.dark((mx + 4) * 4 + 2, (my + 4) * 4 + 2); };
    EXPECT_TRUE(code.light(2, 2)) << "quiet zone";
    // Each finder: a dark ring 7 modules wide, a light ring, a dark 3 × 3.
    for (const auto& [x0, y0] : { std::pair { 0, 0 }, std::pair { modules - 7, 0 }, std::pair { 0, modules - 7 } }) {
        SCOPED_TRACE(testing::Message() << "finder at " << x0 << ", " << y0);
        EXPECT_TRUE(module(x0, y0) && module(x0 + 6, y0) && module(x0, y0 + 6) && module(x0 + 6, y0 + 6));
        EXPECT_FALSE(module(x0 + 1, y0 + 1) || module(x0 + 5, y0 + 5));
        EXPECT_TRUE(module(x0 + 3, y0 + 3) && module(x0 + 2, y0 + 4));
    }
    EXPECT_NE(get(service, "official.png", "10.0.0.2:80").body(), reply.body());
}

// The advert's close button is a light × on a dark round patch, clear in
// its corners.
TEST(AdvertPictures, CloseButtonShowsACross)
{
    const Picture close = decode(*advertPicture("close.png"));
    ASSERT_TRUE(close.rgba);
    ASSERT_EQ(close.width, 40);
    ASSERT_EQ(close.height, 40);
    EXPECT_EQ(close.at(0, 0)[3], 0) << "corner";
    EXPECT_TRUE(close.light(20, 20)) << "the cross's middle";
    EXPECT_TRUE(close.light(16, 16) && close.light(24, 16) && close.light(16, 24) && close.light(24, 24)) << "its arms";
    EXPECT_TRUE(close.at(20, 8)[0] < 60 && close.at(20, 8)[3] > 100) << "the patch between the arms";
}

} // namespace
} // namespace standin
