// Parameter packets and their exchange, the head position, and the factory settings.
#include "parameters.h"

#include "checked_round.h"
#include "controller_codes.h"
#include "byte_io.h"
#include "file_io.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <random>

namespace qx {

namespace {

long Rounded(double v) { return std::lrint(v); } // halves to even under the default mode

int16_t Scaled16(float v, double scale)
{
    return static_cast<int16_t>(std::clamp<long>(Rounded(v * scale), -32768, 32767));
}

double Round2(double v) { return std::nearbyint(v * 100.0) / 100.0; }

std::span<const uint8_t> Answer(const DeviceLink& link)
{
    return std::span<const uint8_t>(link.RecvBuf.data(), static_cast<size_t>(std::max(link.RecvLast + 1, 0)));
}

} // namespace

uint16_t DevSpeedToWire(double value, double speedFactor, double pulsePerMmX)
{
    // Clamped to the 16-bit field first: a fast speed must not wrap round into a crawl.
    const double exact = value / speedFactor * pulsePerMmX / 10.0;
    const long wire = std::isfinite(exact) ? Rounded(std::clamp(exact, 0.0, 65535.0)) : 0;
    if (wire % 8001 == 0) return 1;
    return static_cast<uint16_t>(wire);
}

double DevSpeedFromWire(uint16_t wire, double speedFactor, double pulsePerMmX)
{
    return Round2(wire * 10.0 / pulsePerMmX * speedFactor);
}

float ClampGap(double mm)
{
    if (mm > 1.27) return 1.27f;
    if (mm < -1.27) return -1.27f;
    return static_cast<float>(mm);
}

std::vector<uint8_t> SysParamPacket(const SystemSettings& s)
{
    std::vector<uint8_t> p{ctl::Lead, ctl::cmd::PutSysParam, ctl::arg::SysParamOpen};
    PutF32(p, s.TravelPerRev);
    PutF32(p, s.EngraveBuffer);
    PutU16(p, static_cast<uint32_t>(s.StepsPerRevX));
    PutU16(p, static_cast<uint32_t>(s.StepsPerRevY));
    PutU16(p, static_cast<uint32_t>(s.TableWidth));
    PutU16(p, static_cast<uint32_t>(s.TableHeight));
    p.push_back(static_cast<uint8_t>(static_cast<int8_t>(std::clamp<long>(Rounded(s.GapX * 100.0), -128, 127))));
    p.push_back(static_cast<uint8_t>(static_cast<int8_t>(std::clamp<long>(Rounded(s.GapY * 100.0), -128, 127))));
    for (float v : {s.CompRangeX, s.CompRangeY, s.ReverseOffsetX, s.ReverseOffsetY})
        PutU16(p, static_cast<uint16_t>(Scaled16(v, 25.0)));
    p.push_back(ctl::arg::SysParamClose);
    p.push_back(ctl::EndMark);
    return p;
}

std::vector<uint8_t> DevParamPacket(const zDevParam& d, double speedFactor, double pulsePerMmX)
{
    std::vector<uint8_t> p{ctl::Lead, ctl::cmd::PutDevParam};
    PutU16(p, DevSpeedToWire(d.DevStartSpeed, speedFactor, pulsePerMmX));
    PutU16(p, DevSpeedToWire(d.DevAccel, speedFactor, pulsePerMmX));
    PutU16(p, DevSpeedToWire(d.DevTopSpeed, speedFactor, pulsePerMmX));
    p.push_back(d.LightMode);
    const auto scale = static_cast<uint32_t>(Rounded(pulsePerMmX * 256.0));
    PutU24(p, scale);
    PutBE32(p, d.JogStep);
    PutBE32(p, d.JogStep);
    p.push_back(d.LaserPower);
    PutBE32(p, d.ResetX);
    PutBE32(p, d.ResetY);
    PutBE32(p, 0);
    PutU16(p, DevSpeedToWire(d.ResetSpeed, speedFactor, pulsePerMmX));
    p.push_back(ctl::EndMark);
    return p;
}

int16_t GetSysParam(DeviceLink& link, bool show)
{
    link.SendBuf = {ctl::Lead, ctl::cmd::GetSysParam, ctl::EndMark};
    int16_t r = link.Exchange(ExchangeMode::Answer);
    if (r == xr::Ok) {
        const auto a = Answer(link);
        const bool wellFormed = link.DevStatus == 0 && a.size() == ctl::answer::SysParamBytes &&
                                a[0] == ctl::cmd::GetSysParam && a[1] == ctl::arg::SysParamOpen &&
                                a[28] == ctl::arg::SysParamClose && a[29] == ctl::EndMark;
        // Travel and steps become divisors of every mm-to-steps conversion: a zero, negative or
        // non-finite travel, or zero steps, is refused rather than stored.
        const float travel = wellFormed ? GetF32(a, 2) : 0.0f;
        if (!wellFormed || !std::isfinite(travel) || travel <= 0.0f || GetU16(a, 10) == 0 || GetU16(a, 12) == 0) {
            r = xr::Failed;
        } else {
            SystemSettings& s = link.Machine().System;
            s.TravelPerRev = travel;
            s.EngraveBuffer = GetF32(a, 6);
            s.StepsPerRevX = GetU16(a, 10);
            s.StepsPerRevY = GetU16(a, 12);
            s.TableWidth = GetU16(a, 14);
            s.TableHeight = GetU16(a, 16);
            s.GapX = static_cast<float>(static_cast<int8_t>(a[18]) / 100.0);
            s.GapY = static_cast<float>(static_cast<int8_t>(a[19]) / 100.0);
            s.CompRangeX = static_cast<float>(GetS16(a, 20) / 25.0);
            s.CompRangeY = static_cast<float>(GetS16(a, 22) / 25.0);
            s.ReverseOffsetX = static_cast<float>(GetS16(a, 24) / 25.0);
            s.ReverseOffsetY = static_cast<float>(GetS16(a, 26) / 25.0);
        }
    }
    if (show) {
        if (r == xr::Ok) link.Ui().Message("提取系统参数成功");
        else link.Ui().Message("提取系统参数失败，错误号：" + std::to_string(link.DevStatus));
    }
    return r;
}

int16_t PutSysParam(DeviceLink& link, bool show)
{
    link.SendBuf = SysParamPacket(link.Machine().System);
    int16_t r = link.Exchange(ExchangeMode::Answer);
    if (r == xr::Ok && link.DevStatus != 0) r = link.DevStatus;
    if (show) {
        if (r == xr::Ok) link.Ui().Message("提交系统参数成功");
        else link.Ui().Message("提交系统参数失败，错误号：" + std::to_string(link.DevStatus));
    }
    return r;
}

int16_t GetDevParam(DeviceLink& link, zDevParam& record, bool show)
{
    link.SendBuf = {ctl::Lead, ctl::cmd::GetDevParam, ctl::EndMark};
    int16_t r = link.Exchange(ExchangeMode::Answer);
    if (r != xr::Ok || link.DevStatus != 0) {
        r = static_cast<int16_t>(r | link.DevStatus);
    } else {
        const auto a = Answer(link);
        if (a.size() != ctl::answer::DevParamBytes || a[0] != ctl::answer::DevParam) {
            r = xr::Failed;
        } else {
            link.SpeedFactor = a[28] == ctl::arg::FastModel ? 1.5f : 1.0f;
            const double sf = link.SpeedFactor;
            const double ppx = link.Machine().PulsePerMmX();
            record.DevStartSpeed = static_cast<float>(DevSpeedFromWire(GetU16(a, 1), sf, ppx));
            record.DevAccel = static_cast<float>(DevSpeedFromWire(GetU16(a, 3), sf, ppx));
            record.DevTopSpeed = static_cast<float>(DevSpeedFromWire(GetU16(a, 5), sf, ppx));
            record.LightMode = a[7];
            record.JogStep = GetBE32(a, 15);
            record.LaserPower = a[19];
            record.ResetX = GetBE32(a, 20);
            record.ResetY = GetBE32(a, 24);
            record.ResetSpeed = static_cast<float>(DevSpeedFromWire(GetU16(a, 32), sf, ppx));
        }
    }
    if (show) {
        if (r == xr::Ok) link.Ui().Message("提取设备参数成功");
        else link.Ui().Message("提取设备参数失败，错误号：" + std::to_string(r));
    }
    return r;
}

int16_t PutDevParam(DeviceLink& link, const zDevParam& record, bool show)
{
    link.SendBuf = DevParamPacket(record, link.SpeedFactor, link.Machine().PulsePerMmX());
    int16_t r = link.Exchange(ExchangeMode::Answer);
    if (r == xr::Ok && link.DevStatus != 0) r = link.DevStatus;
    if (show) {
        if (r == xr::Ok) link.Ui().Message("提交设备参数成功");
        else link.Ui().Message("提交设备参数失败，错误号：" + std::to_string(link.DevStatus));
    }
    return r;
}

std::optional<HeadPosition> ReadHeadPosition(DeviceLink& link)
{
    link.SendBuf = {ctl::Lead, ctl::cmd::GetPosition, ctl::EndMark};
    const int16_t r = link.Exchange(ExchangeMode::Answer);
    const auto a = Answer(link);
    if (r != xr::Ok || link.DevStatus != 0 || a.size() != ctl::answer::PositionBytes) return std::nullopt;
    const MachineSettings& m = link.Machine();
    HeadPosition pos;
    pos.xMm = Round2(std::fabs(static_cast<double>(GetBE32(a, 1)) + 1.0) / m.PulsePerMmX());
    pos.yMm = Round2(std::fabs(static_cast<double>(GetBE32(a, 5)) + 1.0) / m.PulsePerMmY());
    return pos;
}

// ---- factory password ------------------------------------------------------------------

std::string Sha256Hex(std::string_view bytes)
{
    static constexpr std::array<uint32_t, 64> K{
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5, 0xd807aa98, 0x12835b01,
        0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc,
        0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147,
        0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116, 0x1e376c08,
        0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208,
        0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
    std::array<uint32_t, 8> h{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::vector<uint8_t> msg(bytes.begin(), bytes.end());
    const uint64_t bits = static_cast<uint64_t>(msg.size()) * 8;
    msg.push_back(0x80);
    while (msg.size() % 64 != 56) msg.push_back(0);
    for (int i = 7; i >= 0; --i) msg.push_back(static_cast<uint8_t>((bits >> (8 * i)) & 0xFF));
    for (size_t chunk = 0; chunk < msg.size(); chunk += 64) {
        std::array<uint32_t, 64> w{};
        for (size_t i = 0; i < 16; ++i)
            w[i] = (uint32_t{msg[chunk + 4 * i]} << 24) | (uint32_t{msg[chunk + 4 * i + 1]} << 16) |
                   (uint32_t{msg[chunk + 4 * i + 2]} << 8) | msg[chunk + 4 * i + 3];
        for (size_t i = 16; i < 64; ++i) {
            const uint32_t s0 = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        auto v = h;
        for (size_t i = 0; i < 64; ++i) {
            const uint32_t S1 = std::rotr(v[4], 6) ^ std::rotr(v[4], 11) ^ std::rotr(v[4], 25);
            const uint32_t ch = (v[4] & v[5]) ^ (~v[4] & v[6]);
            const uint32_t t1 = v[7] + S1 + ch + K[i] + w[i];
            const uint32_t S0 = std::rotr(v[0], 2) ^ std::rotr(v[0], 13) ^ std::rotr(v[0], 22);
            const uint32_t maj = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
            const uint32_t t2 = S0 + maj;
            v = {t1 + t2, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
        }
        for (size_t i = 0; i < 8; ++i) h[i] += v[i];
    }
    std::string out;
    char buf[9];
    for (uint32_t x : h) {
        std::snprintf(buf, sizeof buf, "%08x", x);
        out += buf;
    }
    return out;
}

namespace {

// The default password, kept only as its salted hash.
constexpr const char* DefaultSalt = "qxlaser-factory";
constexpr const char* DefaultHash = "1c3554ea268483ad7d9ce3c71934d67aa2696f089d195aaba808d48fa3ed97db";

// The key file holds "sha256$<salt>$<hex digest of salt:password>".
bool ReadKey(const std::filesystem::path& dataDir, std::string& salt, std::string& hash)
{
    const auto bytes = ReadWholeFile(dataDir / FactoryPasswordFileName);
    if (!bytes) return false;
    std::string text;
    for (std::byte b : *bytes) text.push_back(static_cast<char>(b));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    const size_t a = text.find('$');
    const size_t b = a == std::string::npos ? std::string::npos : text.find('$', a + 1);
    if (b == std::string::npos || text.substr(0, a) != "sha256") return false;
    salt = text.substr(a + 1, b - a - 1);
    hash = text.substr(b + 1);
    return hash.size() == 64;
}

} // namespace

bool CheckFactoryPassword(const std::filesystem::path& dataDir, std::string_view typed)
{
    std::string salt = DefaultSalt;
    std::string hash = DefaultHash;
    if (!ReadKey(dataDir, salt, hash)) {
        salt = DefaultSalt;
        hash = DefaultHash;
    }
    return Sha256Hex(salt + ":" + std::string(typed)) == hash;
}

std::string SetFactoryPassword(const std::filesystem::path& dataDir, std::string_view password)
{
    std::random_device rd;
    char salt[17];
    std::snprintf(salt, sizeof salt, "%08x%08x", rd(), rd());
    const std::string text = std::string("sha256$") + salt + "$" + Sha256Hex(std::string(salt) + ":" + std::string(password)) + "\n";
    std::vector<std::byte> bytes;
    for (char c : text) bytes.push_back(static_cast<std::byte>(c));
    return WriteFileAtomically(dataDir / FactoryPasswordFileName, bytes);
}

// ---- factory save and restore ----------------------------------------------------------

std::string PutFailureText(ParamSet set, int16_t result)
{
    return std::string(set == ParamSet::System ? "提交系统参数失败，错误号：" : "提交设备参数失败，错误号：") +
           std::to_string(result);
}

bool SaveFactorySettings(DeviceLink& link, const std::filesystem::path& dataDir, const LayerParams& layers,
                         const SpeedLimits& limitsFromBoxes)
{
    MachineSettings& m = link.Machine();
    // The first failure names the error; the remaining steps still run, since the snapshot, the
    // limits and the other parameter set are worth keeping on their own.
    int16_t errorNo = 0;
    std::string description;
    auto note = [&](int16_t no, const std::string& what) {
        if (errorNo == 0) {
            errorNo = no;
            description = what;
        }
    };
    if (std::string problem = SaveFactory(dataDir, layers, m); !problem.empty()) note(FileErrorNo, problem);
    if (const int16_t r = PutDevParam(link, m.DevParam, true); r != xr::Ok) note(r, PutFailureText(ParamSet::Device, r));
    m.Limits = limitsFromBoxes;
    m.Limits.LimitsOn = true;
    if (std::string problem = SaveLimits(dataDir, m.Limits); !problem.empty()) note(FileErrorNo, problem);
    if (const int16_t r = PutSysParam(link, true); r != xr::Ok) note(r, PutFailureText(ParamSet::System, r));
    if (errorNo != 0) {
        link.Ui().Message("出厂参数设置失败。错误号：" + std::to_string(errorNo) + "\n\r\n" + description, MsgIcon::Error);
        return false;
    }
    link.Ui().Message("出厂参数设置完成。");
    return true;
}

bool RestoreFactory(DeviceLink& link, const std::filesystem::path& dataDir, LayerParams& layers)
{
    LinkUi& ui = link.Ui();
    if (!ui.Ask("确定要恢复出厂参数值吗？", AskButtons::YesNo, MsgIcon::Question, true)) return false;
    MachineSettings& m = link.Machine();
    if (!ReadFactory(dataDir, layers, m)) {
        ui.Message("出厂参数恢复失败。", MsgIcon::Warning);
        return false;
    }
    ApplySettingDefaults(m);
    PutDevParam(link, m.DevParam, true);
    if (!WriteLayerFile(dataDir, layers).empty()) {
        ui.Message("出厂参数恢复失败。", MsgIcon::Warning);
        return false;
    }
    PutSysParam(link, true);
    ui.Message("出厂参数已经恢复，请重新启动软件。");
    return true;
}

} // namespace qx
