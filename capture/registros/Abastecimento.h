/*
 * Defines the fixed byte layouts of two fueling records and a totalizer reading as offset
 * constants over raw byte arrays. TCamposAbastecimento is a base parameterised by the record type.
 * Each record supplies its offsets, sizes and Bytes, and the base reads the shared fields through
 * them, so both fueling records expose the same accessors. Static assertions pin every size and
 * offset. CobreExatamente checks that fields and reserved spans tile each fueling record without
 * gap or overlap, so a layout edit that breaks this fails to compile.
 */
#pragma once

// Record layouts the concentrator library fills, byte for byte: little-endian,
// short strings with their length byte, money as signed 64-bit ten-thousandths.
// Header-only: the driver and the fueling decoder both use it.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

// Fields are read and written with memcpy in the machine's byte order.
static_assert(std::endian::native == std::endian::little);

namespace registro {

// A span of a record: offset and size.
struct TFaixa {
    std::size_t Offset;
    std::size_t Tamanho;
};

// A short string of a field of `tamanho` bytes: one length byte, then the
// characters. A length byte beyond the field is cut to the field.
inline std::string LeShortString(const unsigned char* campo, std::size_t tamanho,
                                 std::size_t maximo) {
    // The length byte is clamped twice: to the caller's maximum and to the characters the field
    // holds. A length byte of 200 in the 3-byte nozzle field reads 2 characters. The field must be
    // at least one byte.
    std::size_t n = campo[0];
    if (n > maximo)
        n = maximo;
    if (n > tamanho - 1)
        n = tamanho - 1;
    return std::string(reinterpret_cast<const char*>(campo + 1), n);
}

// `comprimento`, when given, is written as the length byte instead of the
// text's own (a record whose length byte lies, as a faulty library's may).
inline void GravaShortString(unsigned char* campo, std::size_t tamanho, const std::string& texto,
                             std::optional<unsigned char> comprimento = std::nullopt) {
    // Text longer than the field's character room is cut. For example, "ABC" into a 3-byte field
    // copies "AB", with length byte 2 unless comprimento overrides it. Bytes past the copied
    // characters are left as they were.
    std::size_t n = texto.size() < tamanho - 1 ? texto.size() : tamanho - 1;
    campo[0] = comprimento ? *comprimento : static_cast<unsigned char>(n);
    std::copy_n(texto.data(), n, campo + 1);  // a length byte, no terminator
}

template <typename T>
inline T Le(const unsigned char* p) {
    // memcpy reads values at offsets such as 41 or 55 that need not be aligned for T. T must be
    // trivially copyable.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
inline void Grava(unsigned char* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// True when the spans cover [0, tamanho) once each, without gap or overlap.
template <std::size_t N>
constexpr bool CobreExatamente(const std::array<TFaixa, N>& spans, std::size_t tamanho) {
    // Walks from offset 0, at each of N steps taking the first span that starts where the last
    // ended. With {0,1} and {1,7}, inicio goes 0, 1, 8. A gap or overlap leaves some step without
    // a match, and the total must land exactly on tamanho.
    std::size_t inicio = 0;
    for (std::size_t passo = 0; passo < N; ++passo) {
        bool achou = false;
        for (const auto& s : spans) {
            if (s.Offset == inicio) {
                inicio += s.Tamanho;
                achou = true;
                break;
            }
        }
        if (!achou)
            return false;
    }
    return inicio == tamanho;
}

inline double DeMoeda(std::int64_t v) {
    // Money is stored as an integer count of ten-thousandths. For example, 123450 becomes 12.345.
    return static_cast<double>(v) / 10000.0;
}

// The fields both fueling records share, read at the offsets each record
// declares.
template <typename TRegistro>
struct TCamposAbastecimento {
    // Any nonzero byte at OfsPresente counts as present.
    bool Presente() const { return B()[TRegistro::OfsPresente] != 0; }
    double TotalDinheiro() const {
        return DeMoeda(Le<std::int64_t>(B() + TRegistro::OfsTotalDinheiro));
    }
    double TotalLitros() const { return Le<double>(B() + TRegistro::OfsTotalLitros); }
    double PU() const { return DeMoeda(Le<std::int64_t>(B() + TRegistro::OfsPU)); }
    std::string CodBico() const {
        return LeShortString(B() + TRegistro::OfsCodBico, TRegistro::TamCodBico,
                             TRegistro::MaxCodBico);
    }
    std::string Data() const {
        return LeShortString(B() + TRegistro::OfsData, TRegistro::TamData, TRegistro::MaxData);
    }
    std::string Hora() const {
        return LeShortString(B() + TRegistro::OfsHora, TRegistro::TamHora, TRegistro::MaxHora);
    }
    std::int32_t Registro() const { return Le<std::int32_t>(B() + TRegistro::OfsRegistro); }
    double Encerrante() const { return Le<double>(B() + TRegistro::OfsEncerrante); }

  private:
    // Reaches the derived record's Bytes, which is valid only because each record type derives
    // from this base with itself as TRegistro.
    const unsigned char* B() const { return static_cast<const TRegistro*>(this)->Bytes; }
};

}  // namespace registro

// The standard fueling record, 144 bytes.
struct TAbastecimento : registro::TCamposAbastecimento<TAbastecimento> {
    static constexpr std::size_t Tamanho = 144;
    static constexpr std::size_t OfsPresente = 0;
    static constexpr std::size_t OfsTotalDinheiro = 8;
    static constexpr std::size_t OfsTotalLitros = 16;
    static constexpr std::size_t OfsPU = 24;
    // One length byte plus two characters. The field ends at 44, where the date begins.
    static constexpr std::size_t OfsCodBico = 41, TamCodBico = 3, MaxCodBico = 2;
    static constexpr std::size_t OfsData = 44, TamData = 11, MaxData = 10;
    // The time field runs to offset 120, the record counter.
    static constexpr std::size_t OfsHora = 55, TamHora = 65, MaxHora = 64;
    static constexpr std::size_t OfsRegistro = 120;
    static constexpr std::size_t OfsEncerrante = 128;
    // The gaps between fields: bytes 1 to 7 after the presence flag, 32 to 40 before the nozzle
    // code, 124 to 127 after the counter, and 136 to 143 at the end.
    static constexpr std::array<registro::TFaixa, 4> Reservados = {
        {{1, 7}, {32, 9}, {124, 4}, {136, 8}}};

    // Zero-initialised, so a default record reads as absent, with empty strings and zero values.
    alignas(8) unsigned char Bytes[Tamanho] = {};
};
static_assert(sizeof(TAbastecimento) == TAbastecimento::Tamanho);
// The library writes the record as raw bytes: no hidden members, nothing before Bytes.
static_assert(std::is_standard_layout_v<TAbastecimento> &&
              std::is_trivially_copyable_v<TAbastecimento>);
static_assert(offsetof(TAbastecimento, Bytes) == 0);
static_assert(TAbastecimento::Tamanho == 144);
static_assert(TAbastecimento::OfsPresente == 0);
static_assert(TAbastecimento::OfsTotalDinheiro == 8);
static_assert(TAbastecimento::OfsTotalLitros == 16);
static_assert(TAbastecimento::OfsPU == 24);
static_assert(TAbastecimento::OfsCodBico == 41 && TAbastecimento::TamCodBico == 3);
static_assert(TAbastecimento::OfsData == 44 && TAbastecimento::TamData == 11);
static_assert(TAbastecimento::OfsHora == 55 && TAbastecimento::TamHora == 65);
static_assert(TAbastecimento::OfsRegistro == 120);
static_assert(TAbastecimento::OfsEncerrante == 128);
// The short strings fill their fields exactly, up to the next field.
static_assert(TAbastecimento::OfsCodBico + TAbastecimento::TamCodBico == TAbastecimento::OfsData);
static_assert(TAbastecimento::OfsData + TAbastecimento::TamData == TAbastecimento::OfsHora);
static_assert(TAbastecimento::OfsHora + TAbastecimento::TamHora == TAbastecimento::OfsRegistro);
static_assert(TAbastecimento::MaxCodBico == TAbastecimento::TamCodBico - 1);
static_assert(TAbastecimento::MaxData == TAbastecimento::TamData - 1);
static_assert(TAbastecimento::MaxHora == TAbastecimento::TamHora - 1);
// Thirteen spans, the nine fields plus the four reserved gaps, must tile all 144 bytes.
static_assert(registro::CobreExatamente(
    std::array<registro::TFaixa, 13>{{{TAbastecimento::OfsPresente, 1},
                                      {TAbastecimento::OfsTotalDinheiro, 8},
                                      {TAbastecimento::OfsTotalLitros, 8},
                                      {TAbastecimento::OfsPU, 8},
                                      {TAbastecimento::OfsCodBico, TAbastecimento::TamCodBico},
                                      {TAbastecimento::OfsData, TAbastecimento::TamData},
                                      {TAbastecimento::OfsHora, TAbastecimento::TamHora},
                                      {TAbastecimento::OfsRegistro, 4},
                                      {TAbastecimento::OfsEncerrante, 8},
                                      TAbastecimento::Reservados[0],
                                      TAbastecimento::Reservados[1],
                                      TAbastecimento::Reservados[2],
                                      TAbastecimento::Reservados[3]}},
    TAbastecimento::Tamanho));

// The fueling record with the identification tag, 176 bytes. Offsets 0 to 54
// are those of TAbastecimento.
struct TAbastecimentoFid : registro::TCamposAbastecimento<TAbastecimentoFid> {
    static constexpr std::size_t Tamanho = 176;
    static constexpr std::size_t OfsPresente = TAbastecimento::OfsPresente;
    static constexpr std::size_t OfsTotalDinheiro = TAbastecimento::OfsTotalDinheiro;
    static constexpr std::size_t OfsTotalLitros = TAbastecimento::OfsTotalLitros;
    static constexpr std::size_t OfsPU = TAbastecimento::OfsPU;
    static constexpr std::size_t OfsCodBico = TAbastecimento::OfsCodBico, TamCodBico = 3,
                                 MaxCodBico = 2;
    static constexpr std::size_t OfsData = TAbastecimento::OfsData, TamData = 11, MaxData = 10;
    // The time field is 85 bytes here against 65 in the standard record. This shifts the counter
    // to 140 and the totalizer to 144.
    static constexpr std::size_t OfsHora = 55, TamHora = 85, MaxHora = 84;
    static constexpr std::size_t OfsRegistro = 140;
    static constexpr std::size_t OfsEncerrante = 144;
    // The tag's field holds a length byte and up to 16 characters, at 154 to 170.
    static constexpr std::size_t OfsCodFid = 154, TamCodFid = 17, MaxCodFid = 16;
    // The reserved spans are 152 to 153, between the totalizer and the tag, and 171 to 175 after
    // the tag.
    static constexpr std::array<registro::TFaixa, 4> Reservados = {
        {{1, 7}, {32, 9}, {152, 2}, {171, 5}}};

    alignas(8) unsigned char Bytes[Tamanho] = {};
    std::string CodFid() const {
        return registro::LeShortString(Bytes + OfsCodFid, TamCodFid, MaxCodFid);
    }
};
static_assert(sizeof(TAbastecimentoFid) == TAbastecimentoFid::Tamanho);
static_assert(std::is_standard_layout_v<TAbastecimentoFid> &&
              std::is_trivially_copyable_v<TAbastecimentoFid>);
static_assert(offsetof(TAbastecimentoFid, Bytes) == 0);
static_assert(TAbastecimentoFid::Tamanho == 176);
static_assert(TAbastecimentoFid::TamCodBico == TAbastecimento::TamCodBico);
static_assert(TAbastecimentoFid::TamData == TAbastecimento::TamData);
static_assert(TAbastecimentoFid::OfsHora == 55 && TAbastecimentoFid::TamHora == 85);
static_assert(TAbastecimentoFid::OfsRegistro == 140);
static_assert(TAbastecimentoFid::OfsEncerrante == 144);
static_assert(TAbastecimentoFid::OfsCodFid == 154 && TAbastecimentoFid::TamCodFid == 17);
static_assert(TAbastecimentoFid::OfsHora + TAbastecimentoFid::TamHora ==
              TAbastecimentoFid::OfsRegistro);
static_assert(TAbastecimentoFid::MaxHora == TAbastecimentoFid::TamHora - 1);
static_assert(TAbastecimentoFid::MaxCodFid == TAbastecimentoFid::TamCodFid - 1);
// Fourteen spans, the ten fields plus the four reserved gaps, must tile all 176 bytes.
static_assert(registro::CobreExatamente(
    std::array<registro::TFaixa, 14>{
        {{TAbastecimentoFid::OfsPresente, 1},
         {TAbastecimentoFid::OfsTotalDinheiro, 8},
         {TAbastecimentoFid::OfsTotalLitros, 8},
         {TAbastecimentoFid::OfsPU, 8},
         {TAbastecimentoFid::OfsCodBico, TAbastecimentoFid::TamCodBico},
         {TAbastecimentoFid::OfsData, TAbastecimentoFid::TamData},
         {TAbastecimentoFid::OfsHora, TAbastecimentoFid::TamHora},
         {TAbastecimentoFid::OfsRegistro, 4},
         {TAbastecimentoFid::OfsEncerrante, 8},
         {TAbastecimentoFid::OfsCodFid, TAbastecimentoFid::TamCodFid},
         TAbastecimentoFid::Reservados[0],
         TAbastecimentoFid::Reservados[1],
         TAbastecimentoFid::Reservados[2],
         TAbastecimentoFid::Reservados[3]}},
    TAbastecimentoFid::Tamanho));

// The 16-byte totalizer reading (the driver's field Encerrante).
struct TLeituraEncerrante {
    static constexpr std::size_t Tamanho = 16;
    // A length byte and up to seven characters of code, followed directly by the double at offset
    // 8.
    static constexpr std::size_t OfsCodigo = 0, TamCodigo = 8, MaxCodigo = 7;
    static constexpr std::size_t OfsValor = 8;

    alignas(8) unsigned char Bytes[Tamanho] = {};

    std::string Codigo() const {
        return registro::LeShortString(Bytes + OfsCodigo, TamCodigo, MaxCodigo);
    }
    double Valor() const { return registro::Le<double>(Bytes + OfsValor); }
};
static_assert(sizeof(TLeituraEncerrante) == TLeituraEncerrante::Tamanho);
static_assert(TLeituraEncerrante::Tamanho == 16);
static_assert(TLeituraEncerrante::OfsCodigo + TLeituraEncerrante::TamCodigo ==
              TLeituraEncerrante::OfsValor);
// With the assertion above, code and value fill the 16 bytes exactly. This record has no reserved
// span.
static_assert(TLeituraEncerrante::OfsValor + sizeof(double) == TLeituraEncerrante::Tamanho);
