#pragma once

#include <fennick/Features.h>

#include <array>
#include <optional>
#include <string>

class CFeatureMgr final : public FEATURE::IFeatureMgr {
public:
    HRESULT SetFeatureValue(unsigned id, int value) override;
    HRESULT Initialize(int) override;
    FEATURE::FeatureAnswer QueryFeature(unsigned id) override;
    std::wstring GetFeatureMessage(unsigned id) override;

private:
    std::array<std::optional<int>, 256> m_values;
};
