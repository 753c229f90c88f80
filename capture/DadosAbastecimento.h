#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <cstdint>

#include "capture/registros/BytesRegistro.h"

// A fueling on its way from the concentrator to MvAbast, in the three shapes
// it takes: as read, with the nozzle it is filed under, as stored.

// A record decoded once: the texts exactly as the library wrote them, the
// numbers, and what the texts say where they can be read.
struct TAbastecimentoLido {
    TFormaRegistro Forma = TFormaRegistro::Padrao;
    bool Presente = false;
    double Valor = 0;  // the amount, in money
    double Litros = 0;
    double PrecoUnit = 0;
    QString Endereco;           // the nozzle's address on the concentrator ("1F")
    QString Data;               // "dd/mm/yyyy"
    QString Hora;               // "hh:mm" or "hh:mm:ss"
    std::int32_t Registro = 0;  // the concentrator's register number (Id)
    double Encerrante = 0;      // the nozzle's totalizer at the end
    QString CodFid;             // the tag; the FID form only

    // Read from the texts above: empty, or invalid, when a text cannot be.
    QString CodigoConcentrador;  // "031"
    QDate Dia;
    QTime Horario;

    // Why the record can never be stored, whatever the database holds: the
    // first of litres or a totalizer that are no numbers, an address, a date
    // or a time that cannot be read. Empty when nothing in it stands in the
    // way.
    QString Defeito;

    // Volume or unit price rounds to zero: no fueling to store.
    bool SemVolumeOuPreco() const;

    static TAbastecimentoLido De(const TAbastecimento& registro);
    static TAbastecimentoLido De(const TAbastecimentoFid& registro);
    // Bytes short of the form's size read as zeros.
    static TAbastecimentoLido De(const QByteArray& bytes, TFormaRegistro forma);
};

// The nozzle a fueling is filed under, as the lookup by its concentrator
// code finds it in Bombas with its tank and product.
struct TBicoAbastecimento {
    QString CodBico;
    QString DescricaoBico;
    QString Grade;  // the tank's code, "/" included
    QString CodProd;
    QString DescricaoProduto;
};

// A fueling committed to MvAbast.
struct TAbastecimentoGravado {
    TAbastecimentoLido Lido;
    TBicoAbastecimento Bico;
    // The second it is stored under: the one read, or the first free after.
    QTime Hora;
    // The nozzle's registered price (PrecoVenda) in the fueling's own
    // transaction; negative when unknown.
    double PrecoCadastro = -1;

    // As the concentrator dated it; invalid when its date cannot be read.
    QDateTime Momento() const { return QDateTime(Lido.Dia, Hora); }
};
