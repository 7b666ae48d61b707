/*
 * Checks where the device id comes from: a digest over the machine's id where one can be read,
 * else a random id kept in a file. The tests point the lookup at files in a temporary folder, so
 * the outcome does not depend on the computer they run on.
 */
#include "services/DeviceInfo.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <string>

#include "engine/crypto/Crypto.h"
#include "engine/store/FileUtils.h"
#include "persistence/Utility.h"
#include "support/Harness.h"

namespace {

class DeviceId : public test::EngineTest {
protected:
    void TearDown() override {
        // The file list is static and outlives the test; left as it is, later tests would look
        // into this test's folder.
        services::DeviceInfo::setMachineIdFiles(services::DeviceInfo::defaultMachineIdFiles());
        EngineTest::TearDown();
    }
    test::TempDir machine;
};

std::string sha256Of(const std::string& text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return eng::crypto::toHex(digest, sizeof digest);
}

TEST_F(DeviceId, IsTheDigestOfGameAndMachineId) {
    // The line break must not enter the digest, and the absent file listed first shows that the
    // search goes on to the next.
    machine.write("machine-id", "0123456789abcdef0123456789abcdef\n");
    services::DeviceInfo::setMachineIdFiles({machine.file("absent"), machine.file("machine-id")});
    const std::string id = Utility::getDeviceId();
    EXPECT_EQ(id, sha256Of("pawtumble:0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(id.find("0123456789abcdef0123456789abcdef"), std::string::npos);
    EXPECT_EQ(Utility::getDeviceId(), id);
    EXPECT_FALSE(eng::FileUtils::fileExists(writableDir() + services::DeviceInfo::kKeptIdFile));
}

TEST_F(DeviceId, MachineWithoutIdGetsARandomIdKeptInTheWritableFolder) {
    // Blank content has to count as no id, or all such machines would share one digest.
    machine.write("blank", " \n");
    services::DeviceInfo::setMachineIdFiles({machine.file("absent"), machine.file("blank")});
    const std::string id = Utility::getDeviceId();
    ASSERT_EQ(id.size(), 64u);
    EXPECT_EQ(Utility::getDeviceId(), id);
    EXPECT_EQ(eng::FileUtils::readFile(writableDir() + services::DeviceInfo::kKeptIdFile), id);

    // A damaged kept id is made again; another folder (another install) has its own.
    eng::FileUtils::writeFileAtomic(writableDir() + services::DeviceInfo::kKeptIdFile, "xyz");
    const std::string remade = Utility::getDeviceId();
    EXPECT_EQ(remade.size(), 64u);
    EXPECT_NE(remade, id);
    test::TempDir elsewhere;
    eng::FileUtils::instance().setWritableDir(elsewhere.path());
    EXPECT_NE(Utility::getDeviceId(), remade);
}

}  // namespace
