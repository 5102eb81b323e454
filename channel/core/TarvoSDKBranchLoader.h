#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TarvoSDKBranch;

// A branch class the loader can make by name.
struct TarvoSDKBranchClass {
    std::string name; // "TarvoSDKBranch_" followed by the channel name
    std::function<std::shared_ptr<TarvoSDKBranch>()> create;
};

// The branch classes of this build, listed by hand: a class that registered
// itself from a static initialiser would be dropped from a static library
// that nothing else references.
const std::vector<TarvoSDKBranchClass>& tarvoSDKBranchClasses();

// Finds the branch named in the main bundle's Info dictionary among its
// classes and makes it once. Main thread.
class TarvoSDKBranchLoader {
public:
    explicit TarvoSDKBranchLoader(std::vector<TarvoSDKBranchClass> classes);

    // The branch, made on the first call that finds its class and the same
    // object later; null (with the log line "TarvoSDK 2") while there is no
    // class of the configured name, and the next call looks again.
    std::shared_ptr<TarvoSDKBranch> branch();

private:
    std::vector<TarvoSDKBranchClass> m_classes;
    std::shared_ptr<TarvoSDKBranch> m_branch;
};
