// The window's tests need a display: without one, the binary runs itself again under xvfb-run on a
// screen larger than the window, so that centring shows. ctest starts many at once, and
// xvfb-run's search for a free display races, so each process starts its search elsewhere.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool only_lists(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--gtest_list_tests") return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("QM_UNDER_XVFB") == nullptr && !only_lists(argc, argv)) {
    setenv("QM_UNDER_XVFB", "1", 1);
    std::string first_display = std::to_string(100 + getpid() % 20000);
    std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                            const_cast<char*>("-n"),       first_display.data(),
                            const_cast<char*>("-s"),       const_cast<char*>("-screen 0 1600x1000x24")};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
    std::perror("xvfb-run");
    return 1;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
