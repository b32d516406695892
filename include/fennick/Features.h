#pragma once

#include <windows.h>

#include <string>

namespace FEATURE {

enum FeatureAnswer : int {
    FEATURE_REFUSED = 0,
    FEATURE_ALLOWED = 1,
};

/// Tells which of the suite's numbered features the administrator's policies allow.
class IFeatureMgr {
public:
    virtual ~IFeatureMgr() = default;

    /// Stores a value, which no policy depends on. E_INVALIDARG for an id of 256 or more. One thread at a
    /// time.
    virtual HRESULT SetFeatureValue(unsigned id, int value) = 0;
    /// Has the library's temporary files made in the configured temporary folder. The argument is not used.
    virtual HRESULT Initialize(int) = 0;
    /// Reads the registry each time; the machine's policy outranks the user's. Any thread may call it.
    virtual FeatureAnswer QueryFeature(unsigned id) = 0;
    /// The translated text that tells the user that the feature is disabled.
    virtual std::wstring GetFeatureMessage(unsigned id) = 0;
};

} // namespace FEATURE
