// A refusal at the station: a file signed for one kind of device is refused on a unit of
// another kind, which receives nothing, while the units it is for pass.
#include <gtest/gtest.h>

#include "MinisignTool.h"
#include "StationHarness.h"
#include "TrustPolicy.h"

namespace fwu::test {
namespace {

TEST_F(StationTest, AUnitTheFileIsNotForIsRefusedAndTheOthersPass) {
    if (!MinisignAvailable()) GTEST_SKIP() << "minisign is not installed";
    const MinisignKeys maker(dir.Path(), "maker");
    maker.Sign(dir / "fw.hex", "for:Chunk8");
    TrustPolicy policy;
    policy.keysFolder = "/etc/firmware-update/trusted-keys";
    ASSERT_EQ(AddTrustedKeyFile(policy, maker.PublicKey()), "");
    loaded.SetTrustPolicy(policy);
    ASSERT_TRUE(loaded.LoadHexFile(dir / "fw.hex")) << loaded.GetFileReport().message;

    const int other = sim.Add(UnitAt("hidraw1", "S1", DeviceKind::kBlock64));
    sim.Add(UnitAt("hidraw2", "S2", DeviceKind::kChunk8));
    station::StationSettings settings;
    settings.count = 2;
    Start(settings);
    const station::Summary summary = Finish();
    ASSERT_EQ(seen.ends.size(), 2u);
    for (const station::UnitEnd& end : seen.ends) {
        const DownloadOutcome& outcome = end.record.outcome;
        EXPECT_EQ(outcome.code, outcome.device.path == "hidraw1" ? DownloadCode::kWrongDevice
                                                                 : DownloadCode::kSent)
            << outcome.device.path << ": " << outcome.reason;
    }
    EXPECT_EQ(sim.State(other).writes, 0);
    EXPECT_EQ(summary.counts.passed, 1);
    EXPECT_EQ(summary.counts.failed, 1);  // a refusal is no pass
    EXPECT_EQ(summary.status, ExitStatus::kRefused);
}

}  // namespace
}  // namespace fwu::test
