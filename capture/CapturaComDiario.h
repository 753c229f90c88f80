#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <functional>

#include "capture/Captura.h"
#include "capture/DiarioAbastecimentos.h"
#include "capture/ProcessaAbastecimento.h"
#include "capture/registros/BytesRegistro.h"

class TRelogio;

// The capture with the journal of pending fuelings in front of it. The
// concentrator hands a fueling over once; its record goes to the journal
// before it is decoded, and leaves it only as a committed row or as a kept
// record with its reason, its activity-log line on disk. What failed is
// stored again on later cycles, before any new record is read. An entry
// left by an earlier run is replayed doing nothing twice: its row is looked
// for first (and, found, its line written only if the log lacks it), its
// line is looked for in the log before it is written, its kept record in
// the kept-records file, and a refused INSERT's increment in the counter.
class TCapturaComDiario final : public TCaptura {
  public:
    // One bad fueling must not hold the station up for ever: after this many
    // failed attempts (a lost link does not count; the journal keeps the
    // count across restarts) it is kept with its last reason.
    static constexpr int TentativasMaximas = 10;

    // `diretorio` is the program's: the journal and the kept-records file
    // live beside it.
    TCapturaComDiario(TCapturaAbastecimento::TAmbiente ambiente, const QString& diretorio,
                      const TRelogio& relogio);
    Q_DISABLE_COPY_MOVE(TCapturaComDiario)

    void ProcessaAbastecimento(const TAbastecimento& registro) override;
    void ProcessaAbastecimentoFID(const TAbastecimentoFid& registro) override;
    void CarregaPendentes() override;
    bool RetomaPendentes() override;
    bool DiscoDisponivel() override;
    bool EsperouBloqueio() const override { return m_esperouBloqueio; }
    bool TemPendentes() const override { return m_diario.TemPendentes(); }
    // The kept-records file holds something (a person may have emptied it).
    bool TemRetidos() const override;
    int QuantosPendentes() const override { return int(m_diario.Pendentes().size()); }
    QDateTime PendenteMaisAntigo() const override;
    // Counted again only when the file changed.
    int QuantosRetidos() const override;

    TDiarioAbastecimentos& Diario() { return m_diario; }
    const TDiarioAbastecimentos& Diario() const { return m_diario; }
    TCapturaAbastecimento& Captura() { return m_captura; }

  private:
    void Novo(const QByteArray& bytes, TFormaRegistro forma);
    // One attempt at an entry; true when the next may go: it left the
    // journal, or only waits for the kept-records file.
    bool Tenta(std::int64_t numero, bool primeira);
    bool TentaRegistro(const TDiarioAbastecimentos::Entrada& entrada, bool primeira);
    void Conclui(std::int64_t numero);
    // False when the kept-records file cannot be used: the entry then only
    // waits to be kept, told once an hour.
    bool Retem(std::int64_t numero, const QString& motivo, bool linhaNoLog = false);
    // The line of a fueling found stored, written again when the log lacks it.
    void GaranteLinha(const TDiarioAbastecimentos::Entrada& e, const TAbastecimentoLido& a,
                      const TAbastecimentoNoBanco& gravado);
    // The activity log's lines on disk; false, and an error-log line, when
    // the disk refuses.
    bool SincronizaLinhas();
    // What became of a failed attempt, in the journal.
    void Anota(const TDiarioAbastecimentos::Entrada& e, int tentativas, bool reportado,
               bool linhaEscrita);

    TConexao& m_conexao;
    TRegistroLog& m_log;
    TDialogos& m_dialogos;
    std::function<void()> m_restaura;
    TCapturaAbastecimento m_captura;
    TDiarioAbastecimentos m_diario;
    bool m_esperouBloqueio = false;
    bool m_semDisco = false;
    struct TContagemRetidos {
        qint64 Tamanho = -1;
        QDateTime Modificado;
        int Registros = 0;
    };
    mutable TContagemRetidos m_contagemRetidos;
};
