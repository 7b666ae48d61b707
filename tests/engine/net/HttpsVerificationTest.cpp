/*
 * Starts a local TLS server for each test and checks that the client accepts its certificate only
 * when both the signing authority and the host name fit. Setup creates an authority, signs a
 * server certificate with it and launches the server on a free port. Each test then chooses
 * whether the client knows that authority and which host name it asks for. Without the openssl
 * program the tests are skipped.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <thread>

#include "NetTestSupport.h"
#include "engine/net/HttpClient.h"
#include "engine/time/Scheduler.h"

using namespace std::chrono_literals;

namespace {

// A real TLS server (openssl s_server) with a certificate for 127.0.0.1 signed by a
// throw-away authority, to show that verification really checks the chain and the name.
class HttpsVerificationTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!nettest::isProgramAvailable("openssl")) GTEST_SKIP() << "no openssl program";
        ASSERT_TRUE(makeCertificates());
        // The port is probed free first; retry if someone else takes it meanwhile.
        for (int attempt = 0; attempt < 5 && !server; ++attempt) {
            port = nettest::unusedPort();
            server = std::make_unique<nettest::BackgroundProgram>(
                std::vector<std::string>{"openssl", "s_server", "-quiet", "-www", "-accept",
                                         "127.0.0.1:" + std::to_string(port), "-cert",
                                         file("leaf.pem"), "-key", file("leaf.key")});
            // A server that accepts no connection within 3 seconds is dropped; the empty pointer
            // is what makes the loop try another port, up to five times.
            if (!nettest::waitFor([&] { return nettest::isAcceptingConnections(port); }, 3s)) {
                server.reset();
            }
        }
        ASSERT_TRUE(server) << "openssl s_server did not start";
    }

    std::string file(const std::string& name) const { return (folder.getPath() / name).string(); }

    bool makeCertificates() {
        const std::vector<std::string> newKey = {"-newkey", "ec", "-pkeyopt",
                                                 "ec_paramgen_curve:prime256v1", "-nodes"};
        // Puts the key options right after the first two words and the tail at the end, so
        // "openssl req" becomes "openssl req -newkey ec ... -x509 ...". The head therefore needs
        // at least two words.
        auto with = [&](std::vector<std::string> head, const std::vector<std::string>& tail) {
            head.insert(head.begin() + 2, newKey.begin(), newKey.end());
            head.insert(head.end(), tail.begin(), tail.end());
            return head;
        };
        FILE* extensions = std::fopen(file("leaf.ext").c_str(), "w");
        if (!extensions) return false;
        // The certificate names the loopback address and no DNS name, which is what makes a
        // request for localhost a mismatch.
        std::fputs("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n", extensions);
        std::fclose(extensions);
        // The order matters: signing reads the authority's certificate and key and the leaf's
        // request, which the first two commands write. The first failure stops the chain.
        return nettest::runProgram(with(
                   {"openssl", "req"}, {"-x509", "-days", "2", "-subj", "/CN=Paw Test CA",
                                        "-keyout", file("ca.key"), "-out", file("ca.pem")})) == 0 &&
               nettest::runProgram(
                   with({"openssl", "req"}, {"-subj", "/CN=127.0.0.1", "-keyout", file("leaf.key"),
                                             "-out", file("leaf.csr")})) == 0 &&
               nettest::runProgram({"openssl", "x509", "-req", "-in", file("leaf.csr"), "-CA",
                                    file("ca.pem"), "-CAkey", file("ca.key"), "-CAcreateserial",
                                    "-days", "2", "-extfile", file("leaf.ext"), "-out",
                                    file("leaf.pem")}) == 0;
    }

    eng::HttpResponse fetch(const std::string& url) {
        eng::HttpResponse answer;
        bool arrived = false;
        // The callback writes to locals by reference. The handle is declared after them and so is
        // destroyed first, which keeps a late answer from reaching them.
        eng::RequestHandle handle = client.get(url, [&](const eng::HttpResponse& response) {
            answer = response;
            arrived = true;
        });
        for (int frame = 0; frame < 1500 && !arrived; ++frame) {
            scheduler.update(1 / 60.f);
            std::this_thread::sleep_for(5ms);
        }
        EXPECT_TRUE(arrived) << url;
        return answer;
    }

    std::string url(const std::string& host) const {
        return "https://" + host + ":" + std::to_string(port) + "/";
    }

    nettest::TempDir folder;
    uint16_t port = 0;
    // Declared after the folder, so the server is destroyed before the folder that holds its
    // certificate and key.
    std::unique_ptr<nettest::BackgroundProgram> server;
    eng::Scheduler scheduler;
    eng::HttpClient client{scheduler};
};

TEST_F(HttpsVerificationTest, TrustedCertificateGivesAnAnswer) {
    client.setCaBundle(file("ca.pem"));
    const eng::HttpResponse answer = fetch(url("127.0.0.1"));
    EXPECT_TRUE(answer.succeeded) << answer.error;
    EXPECT_EQ(answer.statusCode, 200);
    EXPECT_FALSE(answer.body.empty());
}

TEST_F(HttpsVerificationTest, UnknownAuthorityIsRefused) {
    const eng::HttpResponse answer = fetch(url("127.0.0.1"));  // the system's roots only
    EXPECT_FALSE(answer.succeeded);
    // No status, because the handshake failed before any HTTP reply could be read.
    EXPECT_EQ(answer.statusCode, 0);
    EXPECT_EQ(answer.body, "");
    EXPECT_NE(answer.error.find("certificate"), std::string::npos) << answer.error;
}

TEST_F(HttpsVerificationTest, NameOutsideTheCertificateIsRefused) {
    client.setCaBundle(file("ca.pem"));
    // The authority is known here, as in the accepted case, so the host name alone causes the
    // refusal.
    const eng::HttpResponse answer = fetch(url("localhost"));
    EXPECT_FALSE(answer.succeeded);
    EXPECT_EQ(answer.body, "");
    EXPECT_FALSE(answer.error.empty());
}

}  // namespace
