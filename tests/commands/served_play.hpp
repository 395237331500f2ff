#pragma once
// What qm-invoke's `play` of the fake's served version leaves behind on the system the tests run
// on, for the driver tests that play it.
#include <filesystem>
#include <vector>

#include "tests/support/game_events.hpp"
#include "tests/support/game_services.hpp"
#include "tests/support/qm_invoke_run.hpp"

namespace qm::test {

// Checks `played`, a run of `play` of game_version into the data folder `data` where nothing was
// installed before: the version installed with this system's natives, runtime archive and every
// asset; the game started in `game_dir` with exactly the libraries fetched for its classpath and
// then the game jar, joined by this system's separator; its log streamed and its exit `code`
// reported last. Gives the channel's events back for more checks (none when the run is no play).
std::vector<SeenEvent> expect_served_version_played(const DriverRun& played, const FakeGameServices& fake,
                                                    const std::filesystem::path& data,
                                                    const std::filesystem::path& game_dir, int code);

}  // namespace qm::test
