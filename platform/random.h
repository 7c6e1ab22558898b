// The random seam: one generator of reals in [0, 1) that the game re-seeds from the time of day.
#pragma once

#include <cstdint>
#include <random>

namespace platform {

class Random {
public:
  virtual ~Random() = default;
  // The next real in [0, 1).
  virtual double NextReal() = 0;
  virtual void Seed(std::uint32_t seed) = 0;
};

// A draw from 1 to k: INT(r * k) + 1.
inline int DrawFrom1To(Random& random, int k) {
  return static_cast<int>(random.NextReal() * k) + 1;
}

// Mersenne twister; tests construct it with a fixed seed.
class SeededRandom final : public Random {
public:
  explicit SeededRandom(std::uint32_t seed = 5489u) : engine_(seed) {}
  double NextReal() override { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }
  void Seed(std::uint32_t seed) override { engine_.seed(seed); }

private:
  std::mt19937 engine_;
};

} // namespace platform
