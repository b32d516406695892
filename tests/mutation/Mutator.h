#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <vector>

/// Makes damaged copies of valid samples. The same seed gives the same copies.
class Mutator {
public:
    Mutator(std::vector<std::string> samples, unsigned seed) : m_samples(std::move(samples)), m_random(seed)
    {}

    std::string Next();

private:
    std::size_t Below(std::size_t limit) { return m_random() % limit; }
    const auto& Pick(const auto& choices) { return choices[Below(std::size(choices))]; }
    void Damage(std::string& bytes);

    std::vector<std::string> m_samples;
    std::mt19937 m_random;
};
