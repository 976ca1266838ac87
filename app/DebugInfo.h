// Build-time switches scripts and the update environment consult.
#pragma once

class DebugInfo {
public:
    // Made on first use; never freed.
    static DebugInfo* sharedDebugInfo();
    bool IsInDebug() const { return false; }
    bool AllowAutoUpgrade() const { return true; }

private:
    DebugInfo() = default;
};
