#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

// The station's health as its IT provider's monitoring reads it: what the
// program knows after a cycle, in the Prometheus text exposition format.
// Nothing in it that is not already on the station's disk: no password, no
// path to the database.
struct TMetricas {
    // Off in the last file a program that ends writes.
    bool Rodando = true;
    QString Versao;
    QDateTime Inicio;
    // The last call into the concentrator that answered, and the last
    // fueling committed to MvAbast.
    std::optional<QDateTime> UltimaLeitura;
    std::optional<QDateTime> UltimoGravado;
    // Since the program started.
    quint64 Gravados = 0;
    quint64 Retidos = 0;
    quint64 Descartados = 0;
    quint64 LacunasContinuidade = 0;
    quint64 DivergenciasEncerrante = 0;
    quint64 QuedasBanco = 0;
    std::optional<QDateTime> UltimaQuedaBanco;
    bool BancoAcessivel = false;
    bool PortaAberta = false;
    // The journal of fuelings taken and not yet stored, and the kept records.
    int PendentesDiario = 0;
    std::optional<QDateTime> PendenteMaisAntigo;
    int RetidosArquivo = 0;

    struct TBico {
        QString CodBico;
        QString CodConcentrador;
        QChar Letra;
        bool operator==(const TBico&) const = default;
    };
    std::vector<TBico> Bicos;

    bool operator==(const TMetricas&) const = default;
};

// The exposition text, every metric with its HELP and TYPE; ages are
// counted up to `agora`.
QByteArray TextoMetricas(const TMetricas& metricas, const QDateTime& agora);

// Writes the file so that a reader never sees half of it: a temporary file of
// a random name beside it, never through a link another user planted in the
// folder, renamed over it. No flush to disk: losing the last one in a power
// cut costs nothing, and a flush every cycle would wear a station's disk.
// Raises EErro with the system's message when the folder refuses.
void GravaArquivoMetricas(const QString& caminho, const QByteArray& texto);
