#pragma once

// A fueling record kept as raw bytes (the journal, the kept-records file, the
// simulator's hand-over log) and the form it was read in.

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <optional>
#include <type_traits>

#include "capture/registros/Abastecimento.h"

// Which of the two records the library filled, by the station's FID switch.
enum class TFormaRegistro { Padrao, Fid };

inline TFormaRegistro FormaDoFid(bool usaFid) {
    return usaFid ? TFormaRegistro::Fid : TFormaRegistro::Padrao;
}

inline std::size_t TamanhoRegistro(TFormaRegistro forma) {
    return forma == TFormaRegistro::Fid ? TAbastecimentoFid::Tamanho : TAbastecimento::Tamanho;
}

// The letter the journal and the kept-records file write for the form.
inline char LetraForma(TFormaRegistro forma) {
    return forma == TFormaRegistro::Fid ? 'F' : 'S';
}

inline std::optional<TFormaRegistro> FormaDaLetra(const QByteArray& letra) {
    if (letra == "S")
        return TFormaRegistro::Padrao;
    if (letra == "F")
        return TFormaRegistro::Fid;
    return std::nullopt;
}

template <typename TRegistro>
QByteArray BytesDe(const TRegistro& registro) {
    return QByteArray(reinterpret_cast<const char*>(registro.Bytes), sizeof registro.Bytes);
}

// Bytes short of the record leave the rest zero; extra bytes are ignored.
template <typename TRegistro>
TRegistro RegistroDe(const QByteArray& bytes) {
    TRegistro registro;
    const auto tamanho = std::min(sizeof registro.Bytes, static_cast<std::size_t>(bytes.size()));
    std::memcpy(registro.Bytes, bytes.constData(), tamanho);
    return registro;
}

// Calls `acao` with the record the bytes hold, in its form.
template <typename F>
decltype(auto) ComRegistro(const QByteArray& bytes, TFormaRegistro forma, F&& acao) {
    if (forma == TFormaRegistro::Fid)
        return acao(RegistroDe<TAbastecimentoFid>(bytes));
    return acao(RegistroDe<TAbastecimento>(bytes));
}

// The form whose size the bytes have; none when they fit neither.
inline std::optional<TFormaRegistro> FormaPeloTamanho(const QByteArray& bytes) {
    for (const TFormaRegistro forma : {TFormaRegistro::Padrao, TFormaRegistro::Fid}) {
        if (static_cast<std::size_t>(bytes.size()) == TamanhoRegistro(forma))
            return forma;
    }
    return std::nullopt;
}
