/*
 * Checks how an upload turns a file on disk and a JSON object of fields into a multipart/form-data
 * body. One test sends the request through a Network and looks at what the loopback server parsed.
 * The other calls buildUploadForm directly and compares the whole body, so it needs no server.
 */
#include "engine/net/NetworkFixture.h"

#include "engine/net/UploadForm.h"

namespace ostrel::test {
namespace {

class FileSystemUploadTest : public NetworkFixture {};

#if defined(OSTREL_HAS_TEST_HTTP_SERVER)

TEST_F(FileSystemUploadTest, AnUploadPostsTheFileAndTheFormFieldsAsAMultipartForm)
{
    std::filesystem::create_directories(m_temp + "/files");
    const std::string file = m_temp + "/files/photo.bin";
    { std::ofstream(file, std::ios::binary) << std::string("\x01\x00\x02 bytes", 8); }

    std::string fields, content, fileName, contentType;
    m_server.post("/upload", [&](const httplib::Request& request, httplib::Response& response) {
        // The library keeps the parts in a multimap sorted by name, so n comes before user
        // whatever their order in the JSON or in the body.
        for (const auto& [name, value] : request.files) {
            if (value.filename.empty()) {
                fields += name + "=" + value.content + ";";
            } else {
                fileName = name + ":" + value.filename;
                content = value.content;
            }
        }
        contentType = request.get_header_value("Content-Type");
        response.set_content("stored", "text/plain");
    });
    auto network = makeNetwork();
    auto request = makeRequest(m_server.url("/upload"), kRequestUpload);
    request->savePath = file;
    request->formName = "picture";
    request->headers.push_back("Content-Type: text/plain"); // the form's own type wins
    const std::string formData = "{\"user\":\"ann\",\"n\":3}";
    ASSERT_TRUE(request->body.assign(formData.c_str(), formData.size() + 1));

    auto outcome = load(*network, std::move(request));
    EXPECT_EQ(outcome->events, (std::vector<std::string> { "header 200", "data" }));
    EXPECT_EQ(outcome->data, "stored");
    EXPECT_EQ(contentType.rfind("multipart/form-data; boundary=", 0), 0u) << contentType;
    EXPECT_EQ(fields, "n=3;user=ann;");
    EXPECT_EQ(fileName, "picture:photo.bin");
    // Compared with an explicit length because the NUL at index 1 would end a plain C string after
    // one byte.
    EXPECT_EQ(content, std::string("\x01\x00\x02 bytes", 8));
}

#endif

TEST(UploadFormTest, FormDataThatIsNoJsonObjectAddsNoFields)
{
    RequestInfo request;
    // No such file exists, and the form still gets its file part, with nothing between the blank
    // line and the closing boundary.
    request.savePath = "/nonexistent/dir/a.txt";
    request.formName = "f\"ile";
    const std::string formData = "not json";
    ASSERT_TRUE(request.body.assign(formData.c_str(), formData.size() + 1));
    const UploadForm form = buildUploadForm(request);
    const std::string boundary = form.contentType.substr(form.contentType.find('=') + 1);
    // The quote in the form name would end the quoted parameter early, so it goes out as an
    // underscore: f"ile becomes f_ile.
    EXPECT_EQ(form.body, "--" + boundary + "\r\nContent-Disposition: form-data; name=\"f_ile\"; filename=\"a.txt\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n\r\n--" + boundary + "--\r\n");
}

} // namespace
} // namespace ostrel::test
