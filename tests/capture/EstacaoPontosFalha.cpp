// The program's core as a station runs it, over the simulated concentrator,
// in a process of its own for the crash-point run (PontosFalhaTest): the
// power-cut seam watches the program's folder, and the cycles run one after
// the other, the clocks moving a second each, until every fueling is stored
// or kept and the journal is empty.
//
//   estacao_pontos_falha --programa DIR --trabalho DIR --biblioteca DIR
//       --simulador DIR --relatorio ARQUIVO [--modo conta|para|livre]
//       [--chamada N --momento antes|depois --parada morte|corte
//        --combinacao K] [--enche-no-registro R] [--espaco-inicial BYTES]
//       [--libera-apos CICLOS] [--ciclos N]
//
// conta: an undisturbed run that counts every call and the layouts a cut
// could leave before and after it; para: stopped at call N (the report is
// written just before the kill); livre: the undisturbed restart. The
// report says what the run saw and what the database holds at its end.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <clocale>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include "DialogosRoteiro.h"
#include "Falsos.h"
#include "RelogioFixo.h"
#include "app/Comunicador.h"
#include "base/CorteEnergia.h"
#include "base/FormatSettings.h"
#include "capture/Captura.h"
#include "capture/DadosAbastecimento.h"
#include "capture/DiarioAbastecimentos.h"
#include "concentrator/ClassCompanyTec.h"
#include "data/Conexao.h"
#include "data/DataSet.h"
#include "data/EncerramentoBanco.h"

namespace {

// The parsed command line. A flag that is absent leaves its field at the default shown, so a run
// without --ciclos stops after at most 400 cycles.
struct TOpcoes {
    QString Programa, Trabalho, Biblioteca, Simulador, Relatorio;
    QString Modo = QStringLiteral("livre");
    TCorteEnergia::TPonto Ponto;
    int Ciclos = 400;
    // The disk fills right before the journal line of this register number.
    int EncheNoRegistro = 0;
    // When set, main treats the disk as full from cycle 0, so the simulated limit is lifted at
    // cycle LiberaApos + 1. When unset, DefineEspacoLivre receives nullopt.
    std::optional<qint64> EspacoInicial;
    // Cycles the disk stays full.
    int LiberaApos = 5;
};

// Arguments are read as key/value pairs after the program name. An unknown key is skipped together
// with its value, and a last key with no value is ignored. Malformed numbers become 0 through
// toInt/toLongLong.
TOpcoes LeOpcoes(const QStringList& args) {
    TOpcoes o;
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        const QString& chave = args[i];
        const QString& valor = args[i + 1];
        if (chave == QLatin1String("--programa"))
            o.Programa = valor;
        else if (chave == QLatin1String("--trabalho"))
            o.Trabalho = valor;
        else if (chave == QLatin1String("--biblioteca"))
            o.Biblioteca = valor;
        else if (chave == QLatin1String("--simulador"))
            o.Simulador = valor;
        else if (chave == QLatin1String("--relatorio"))
            o.Relatorio = valor;
        else if (chave == QLatin1String("--modo"))
            o.Modo = valor;
        else if (chave == QLatin1String("--chamada"))
            o.Ponto.Chamada = valor.toInt();
        else if (chave == QLatin1String("--momento"))
            o.Ponto.Antes = valor == QLatin1String("antes");
        else if (chave == QLatin1String("--parada"))
            o.Ponto.Parada = valor == QLatin1String("corte") ? TCorteEnergia::TParada::Corte
                                                             : TCorteEnergia::TParada::Morte;
        else if (chave == QLatin1String("--combinacao"))
            o.Ponto.Combinacao = valor.toInt();
        else if (chave == QLatin1String("--enche-no-registro"))
            o.EncheNoRegistro = valor.toInt();
        else if (chave == QLatin1String("--espaco-inicial"))
            o.EspacoInicial = valor.toLongLong();
        else if (chave == QLatin1String("--libera-apos"))
            o.LiberaApos = valor.toInt();
        else if (chave == QLatin1String("--ciclos"))
            o.Ciclos = valor.toInt();
    }
    // Outside para mode the stop point goes back to its default, so --chamada, --momento, --parada
    // and --combinacao have no effect with conta or livre.
    if (o.Modo != QLatin1String("para"))
        o.Ponto = {};
    return o;
}

// These are the operation names written to the report. "?" is reached only for a value outside the
// listed enumerators.
const char* NomeOperacao(TOperacaoArquivo o) {
    switch (o) {
        case TOperacaoArquivo::Cria:
            return "cria";
        case TOperacaoArquivo::Escreve:
            return "escreve";
        case TOperacaoArquivo::Trunca:
            return "trunca";
        case TOperacaoArquivo::Reserva:
            return "reserva";
        case TOperacaoArquivo::Sincroniza:
            return "sincroniza";
        case TOperacaoArquivo::SincronizaPasta:
            return "sincroniza-pasta";
        case TOperacaoArquivo::Renomeia:
            return "renomeia";
        case TOperacaoArquivo::Remove:
            return "remove";
    }
    return "?";
}

// The register number of the fueling a journal "P" line holds; 0 for any
// other line.
int RegistroDaLinha(const QByteArray& linha) {
    // A P line has six space-separated fields: field 4 is "F" for the FID layout, and field 5 is
    // the raw fueling in hex, which De decodes to get the register number. trimmed() drops the
    // line's end before the split.
    const QList<QByteArray> campos = linha.trimmed().split(' ');
    if (campos.size() != 6 || campos[0] != "P")
        return 0;
    const auto forma = campos[4] == "F" ? TFormaRegistro::Fid : TFormaRegistro::Padrao;
    return TAbastecimentoLido::De(QByteArray::fromHex(campos[5]), forma).Registro;
}

// The simulated library's driver, telling when a fueling comes out of the
// concentrator.
class TConcentradorObservado final : public TConcentrador {
  public:
    // Takes ownership of the real driver, which is destroyed with this wrapper.
    TConcentradorObservado(std::unique_ptr<TConcentrador> real, std::function<void()> entregue)
        : m_real(std::move(real)), m_entregue(std::move(entregue)) {}
    QString GetLeStatus() override { return m_real->GetLeStatus(); }
    QString FGetStStatusBico() override { return m_real->FGetStStatusBico(); }
    void FBloqueiaBico(const QString& bico) override { m_real->FBloqueiaBico(bico); }
    void FLiberaBico(const QString& bico) override { m_real->FLiberaBico(bico); }
    QByteArray GetLeVisualizacao() override { return m_real->GetLeVisualizacao(); }
    TAbastecimento GetLeAbastecimento() override {
        TAbastecimento r = m_real->GetLeAbastecimento();
        if (r.Presente())
            m_entregue();
        return r;
    }
    TAbastecimentoFid GetLeAbastecimentoFID() override {
        TAbastecimentoFid r = m_real->GetLeAbastecimentoFID();
        if (r.Presente())
            m_entregue();
        return r;
    }
    void ConsultaEncerrante(const QString& bico, TLeituraEncerrante& destino) override {
        m_real->ConsultaEncerrante(bico, destino);
    }
    void LerEncerrante(char tipo, const QString& bico) override {
        m_real->LerEncerrante(tipo, bico);
    }
    void AlteraPrecoBico(const QString& bico, std::uint8_t modo, double preco) override {
        m_real->AlteraPrecoBico(bico, modo, preco);
    }
    void PCarregaDllConcentrador() override { m_real->PCarregaDllConcentrador(); }
    bool InicializaSerial(std::uint8_t porta) override { return m_real->InicializaSerial(porta); }
    double PrecoUnitario(const QString& bico) override { return m_real->PrecoUnitario(bico); }
    void FinalizaSerial() override { m_real->FinalizaSerial(); }
    void AcertaDataHora() override { m_real->AcertaDataHora(); }

  private:
    std::unique_ptr<TConcentrador> m_real;
    std::function<void()> m_entregue;
};

// Matches a write to the journal file whose data starts with a P line. AoChamar uses this to spot
// the journal line of a given register.
bool LinhaDoDiario(const TCorteEnergia::TRegistro& r) {
    return r.Operacao == TOperacaoArquivo::Escreve &&
           r.Nome == TDiarioAbastecimentos::NomeArquivo() && r.Inicio.startsWith("P ");
}

// Whether a fueling is out of the concentrator and not yet safe in the
// journal: it was handed over after call `entrega` was counted, and no flush
// of the journal has returned since.
bool JanelaDeLeitura(const std::vector<TCorteEnergia::TRegistro>& chamadas, int entrega,
                     bool antes) {
    // An entrega of -1 means no fueling has been handed over yet, so there is no window.
    if (entrega < 0)
        return false;
    // Only calls from the handover on are scanned, and the window closes at a successful sync of
    // the journal. When antes is set, the last recorded entry is taken as not yet run, so its sync
    // does not count. For example, with the handover at 10 and a journal sync at 14 returning 0,
    // stopping after 14 gives janela=0 and stopping before it gives janela=1.
    for (std::size_t i = std::size_t(entrega); i < chamadas.size(); ++i) {
        const TCorteEnergia::TRegistro& r = chamadas[i];
        const bool ultima = i + 1 == chamadas.size();
        if (r.Operacao == TOperacaoArquivo::Sincroniza &&
            r.Nome == TDiarioAbastecimentos::NomeArquivo() && !(ultima && antes) &&
            r.Resultado == 0)
            return false;
    }
    return true;
}

// The report file is truncated on open and flushed after every line. What was written therefore
// stays on disk when para mode ends the process right after AoParar.
class TRelatorio {
  public:
    explicit TRelatorio(const QString& caminho) : m_arquivo(caminho) {
        m_arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    void Linha(const QByteArray& linha) {
        m_arquivo.write(linha + '\n');
        m_arquivo.flush();
    }

  private:
    QFile m_arquivo;
};

// Writes three kinds of line. There is one "linha" per stored fueling, with concentrator code, id,
// liters to three decimals, hour and sequence. There is one "bico" per nozzle that has a
// concentrator code. Last comes the "sequencia" line with ParaPosto's counter. No ORDER BY is
// given, so row order is the database's.
void EscreveBanco(TConexao& conexao, TRelatorio& relatorio) {
    TQuery q;
    q.SetConnection(&conexao);
    q.SetSQL(
        QStringLiteral("Select b.CodConcentrador, m.Id, m.Litragem, m.Hora, m.Sequencia "
                       "From MvAbast m Join Bombas b On b.CodBico = m.CodBico"));
    for (q.Open(); !q.Eof(); q.Next()) {
        relatorio.Linha("linha " + q.AsString(QStringLiteral("CodConcentrador")).toLatin1() + ' ' +
                        QByteArray::number(q.AsInteger(QStringLiteral("Id"))) + ' ' +
                        QByteArray::number(q.AsFloat(QStringLiteral("Litragem")), 'f', 3) + ' ' +
                        q.AsString(QStringLiteral("Hora")).toLatin1() + ' ' +
                        QByteArray::number(q.AsInteger(QStringLiteral("Sequencia"))));
    }
    q.Close();
    q.SetSQL(
        QStringLiteral("Select CodConcentrador, CodBico From Bombas "
                       "Where CodConcentrador Is Not Null"));
    for (q.Open(); !q.Eof(); q.Next()) {
        relatorio.Linha("bico " + q.AsString(QStringLiteral("CodConcentrador")).toLatin1() + ' ' +
                        q.AsString(QStringLiteral("CodBico")).toLatin1());
    }
    q.Close();
    // Only the row current after Open is read, that is, the first row returned.
    q.SetSQL(QStringLiteral("Select SequenciaAbast From ParaPosto"));
    q.Open();
    relatorio.Linha("sequencia " +
                    QByteArray::number(q.AsInteger(QStringLiteral("SequenciaAbast"))));
    q.Close();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication aplicacao(argc, argv);
    // The C numeric locale and default format settings keep decimal points in the report and in
    // database reads independent of the host.
    std::setlocale(LC_NUMERIC, "C");
    DefineFormatSettings(TFormatSettings{});
    const TOpcoes o = LeOpcoes(aplicacao.arguments());
    // The simulator folder goes through the environment, which is set before FabricaConcentrador
    // creates the library driver.
    qputenv("COMPANYTEC_SIM_DIR", QFile::encodeName(o.Simulador));
    TRelatorio relatorio(o.Relatorio);

    TCorteEnergia corte(o.Programa);
    // Counting of the layouts a cut could leave is enabled only in conta mode.
    corte.ContaCortes(o.Modo == QLatin1String("conta"));
    corte.Arma(o.Ponto);
    corte.DefineEspacoLivre(o.EspacoInicial);
    bool encheu = false;
    int ciclo = 0;
    int entrega = -1;  // calls counted when the last fueling was handed over
    // cheioDesde is -1 while the disk is not full; otherwise it holds the cycle the disk filled
    // in. It drives both the release below and cheio-ha in the stop line.
    int cheioDesde = o.EspacoInicial ? 0 : -1;
    // Runs on each observed call. At the first journal write of register EncheNoRegistro it sets
    // free space to zero and records the cycle. encheu keeps later writes of that register from
    // filling the disk again.
    corte.AoChamar = [&](const TCorteEnergia::TRegistro& r) {
        if (o.EncheNoRegistro != 0 && !encheu && LinhaDoDiario(r) &&
            RegistroDaLinha(r.Inicio) == o.EncheNoRegistro) {
            encheu = true;
            cheioDesde = ciclo;
            corte.DefineEspacoLivre(0);
        }
    };
    // Writes one "parada" line for the stopping call. It says whether a fueling was out of the
    // concentrator but not yet synced to the journal. espaco "-" means no simulated limit, and
    // cheio-ha is the number of cycles the disk has been full, or 0.
    corte.AoParar = [&](const TCorteEnergia::TRegistro& r, bool antes, int cortes) {
        const auto espaco = corte.EspacoSimulado();
        relatorio.Linha(
            "parada chamada=" + QByteArray::number(r.Numero) +
            " momento=" + (antes ? "antes" : "depois") + " operacao=" + NomeOperacao(r.Operacao) +
            " nome=" + r.Nome.toLatin1() + " cortes=" + QByteArray::number(cortes) +
            " janela=" + (JanelaDeLeitura(corte.Chamadas(), entrega, antes) ? "1" : "0") +
            " encheu=" + (encheu ? "1" : "0") +
            " espaco=" + (espaco ? QByteArray::number(*espaco) : QByteArray("-")) +
            " cheio-ha=" + QByteArray::number(cheioDesde >= 0 ? ciclo - cheioDesde : 0));
    };
    // Every file operation of the program now goes through corte. The observer is removed at the
    // end, before the database is closed.
    DefineObservadorArquivos(&corte);

    TDialogosRoteiro dialogos;
    // The clock starts at a fixed instant and moves one second per cycle, so hours in the database
    // repeat from run to run.
    TRelogioFixo relogio(QDateTime(QDate(2024, 12, 25), QTime(14, 40, 0)));
    TCronometroFixo cronometro;
    TJanelaFalsa janela;
    int codigo = 0;
    {
        TAmbienteComunicador a;
        a.Dialogos = &dialogos;
        a.Relogio = &relogio;
        a.Janela = &janela;
        a.DiretorioPrograma = o.Programa + u'/';
        a.DiretorioTrabalho = o.Trabalho + u'/';
        // Zero waits keep start-up and reconnection from stalling the run.
        a.EsperaLigaBancoMs = 0;
        a.IntervaloReconexaoMs = 0;
        a.Cronometro = &cronometro;
        a.ProcessaEventos = [] {};
        a.Supervisor = TSupervisor::TAmbiente{};
        a.Versao = QStringLiteral("v15.02ad");
        // Each driver the program creates is wrapped. At a handover the callback stores the size
        // of the call list, which is the index where JanelaDeLeitura starts scanning.
        a.FabricaConcentrador = [&]() -> std::unique_ptr<TConcentrador> {
            return std::make_unique<TConcentradorObservado>(
                std::make_unique<TCompanyTec>(o.Biblioteca),
                [&] { entrega = int(corte.Chamadas().size()); });
        };
        TComunicador comunicador(std::move(a));
        comunicador.LigaCapturaDoPrograma();
        // What escapes start-up goes to the general error report, as in the
        // program.
        try {
            // An exception from FormCreate is turned into an end request with code 1, the same
            // route the program's general error report takes.
            comunicador.FormCreate();
        } catch (const std::exception&) {
            janela.PedeFimAplicacao(1);
        }
        comunicador.Ciclo().Desliga();
        // Start-up counts as failed when an end was requested or the database is not connected.
        // The report then gets "falha-inicio" and the exit code is 2.
        if (janela.PedidosFim > 0 || !comunicador.Estacao().CnVarmeno().Connected()) {
            relatorio.Linha("falha-inicio");
            return 2;
        }
        const QString diario = QDir(o.Programa).filePath(TDiarioAbastecimentos::NomeArquivo());
        bool terminou = false;
        // ciclo is shared with the lambdas. The run ends once, from cycle 2 on, nothing is
        // pending, no recovery is running, no disk limit is simulated and the journal has size 0.
        // QFileInfo gives 0 for a missing file, so a missing journal counts as empty.
        for (ciclo = 1; ciclo <= o.Ciclos && !terminou; ++ciclo) {
            relogio.Avanca(1);
            cronometro.Avanca(1000);
            // This lifts the disk limit. For example, with LiberaApos 5 and the disk filled in
            // cycle 3, the limit is removed in cycle 9, since 9 - 3 = 6 > 5.
            if (corte.EspacoSimulado() && cheioDesde >= 0 && ciclo - cheioDesde > o.LiberaApos)
                corte.DefineEspacoLivre(std::nullopt);
            comunicador.Ciclo().DisparoLeConcentrador();
            const TCaptura* captura = comunicador.Ciclo().Captura();
            terminou = ciclo >= 2 && !captura->TemPendentes() &&
                       !comunicador.Ciclo().Recuperando() && !corte.EspacoSimulado() &&
                       QFileInfo(diario).size() == 0;
        }
        // The for loop increments ciclo once more after its last pass, hence ciclo - 1.
        relatorio.Linha("ciclos " + QByteArray::number(ciclo - 1) +
                        (terminou ? " terminou" : " nao-terminou"));
        relatorio.Linha("caixas " + QByteArray::number(qsizetype(dialogos.Caixas.size())));
        try {
            // A database error still leaves a complete report: it adds "erro-banco" with the
            // message and sets exit code 3.
            EscreveBanco(comunicador.Estacao().CnVarmeno(), relatorio);
        } catch (const std::exception& e) {
            relatorio.Linha(QByteArray("erro-banco ") + e.what());
            codigo = 3;
        }
        comunicador.FormClose();
    }
    // Only conta mode lists every call with the cut layouts counted before and after it, and marks
    // "P" when the call wrote a journal P line.
    if (o.Modo == QLatin1String("conta")) {
        for (const TCorteEnergia::TRegistro& r : corte.Chamadas()) {
            relatorio.Linha(
                "chamada " + QByteArray::number(r.Numero) + ' ' + NomeOperacao(r.Operacao) + ' ' +
                r.Nome.toLatin1() + ' ' + QByteArray::number(r.CortesAntes) + ' ' +
                QByteArray::number(r.CortesDepois) + ' ' + (r.Inicio.left(2) == "P " ? "P" : "-"));
        }
    }
    DefineObservadorArquivos(nullptr);
    EncerraBanco();
    // "fim" marks a run that reached its end; a run killed in para mode lacks it.
    relatorio.Linha("fim");
    return codigo;
}
