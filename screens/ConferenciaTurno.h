#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class TConexao;
class TDataSet;

// A work shift as the reconciliation sees it: the fuelings stored from its
// opening to its closing belong to it.
struct TTurnoConferencia {
    QString Controle;
    QString Descricao;  // Turnos.Descricao
    QString Vendedor;   // Vendend.Nome
    QDateTime Inicio;
    QDateTime Fim;
    // The shift that covers the moment the screen opened.
    bool Aberto = false;

    // "000077 DIURNO FRENTISTA: 25/12/2024 06:00:00 a 25/12/2024 18:00:00"
    QString Texto() const;
};

// A fueling the concentrator handed over that is not in MvAbast: still in
// the program's journal of pending fuelings, or kept for a person.
struct TRegistroForaDoBanco {
    QString CodConcentrador;  // decimal, "004"
    double Litros = 0;
    double Encerrante = 0;  // the nozzle's totalizer after it
    bool Retido = false;    // kept; otherwise in the journal
};

// Where a nozzle's totalizer at the shift's start comes from.
enum class TOrigemInicial {
    Leitura,          // the shift's MvEncerrantes row
    AntesDoTurno,     // the last fueling stored before the shift
    PrimeiroDoTurno,  // the first fueling of the shift, less its litres
    Nenhuma,          // the nozzle never had a fueling stored
};

struct TLinhaConferencia {
    QString CodBico;
    QString Descricao;
    QString CodConcentrador;
    double Preco = 0;  // Bombas.PrecoVenda
    double EncerranteInicial = 0;
    TOrigemInicial OrigemInicial = TOrigemInicial::Nenhuma;
    // The last stored fueling's closing totalizer; the initial one when the
    // shift has none.
    double UltimoGravado = 0;
    // A reading taken from the concentrator now.
    std::optional<double> Lido;
    double EncerranteFinal = 0;
    double LitrosEncerrante = 0;
    double LitrosGravados = 0;
    int Abastecimentos = 0;
    double Diferenca = 0;       // litres by totalizer less litres stored
    double DiferencaValor = 0;  // at the nozzle's price
    bool Divergente = false;
    QStringList Causas;
};

// The shift's reconciliation, per nozzle wired to the concentrator: what the
// totalizer moved against what MvAbast holds, and where a difference beyond
// the rounding of the fuelings most likely comes from. It only reads: no
// statement it runs writes, and it never opens a unit of work.
class TConferenciaTurno final {
  public:
    static constexpr int QuantidadeTurnos = 30;
    // Days before the shift read with it: where a nozzle sold then, its
    // last fueling before the shift needs no pass of its own.
    static constexpr int DiasAntes = 7;

    TConferenciaTurno(TConexao& conexao, QString diretorioPrograma);

    // Told before each step that may take long; lets the screen say so.
    void DefineProgresso(std::function<void(const QString&)> progresso) {
        m_progresso = std::move(progresso);
    }

    // The open shift at `agora`, through the open-shift lookup (which
    // leaves the dataset on its row); none is no error here.
    static std::optional<TTurnoConferencia> TurnoAberto(TDataSet& mvTurno, const QDateTime& agora);
    // The most recent shifts by opening, newest first; those that never
    // opened are left out.
    std::vector<TTurnoConferencia> TurnosRecentes(const QDateTime& agora);

    // Reads the shift's numbers and reconciles them; the readings of an
    // earlier shift are forgotten.
    void Confere(const TTurnoConferencia& turno);
    // A reading of the nozzle's totalizer from the concentrator; the
    // journal and the kept records are read again and everything recounted.
    void DefineLeituras(const QHash<QString, double>& leiturasPorBico);

    const TTurnoConferencia& Turno() const { return m_turno; }
    const std::vector<TLinhaConferencia>& Linhas() const { return m_linhas; }
    TLinhaConferencia Total() const;
    // ParaPosto.NomePosto, where the station's database has that column.
    const QString& NomePosto() const { return m_nomePosto; }
    int Divergentes() const;

    // The table as the station's books take it: Windows-1252, ";" between
    // fields, the system's decimal separator, CR LF line ends.
    QByteArray Csv(const QDateTime& conferidoEm) const;
    static QStringList Cabecalhos();
    // One row's fields as the table, the screen and the PDF show them.
    static QStringList Campos(const TLinhaConferencia& linha);
    static QString TextoOrigem(TOrigemInicial origem);
    static QString TextoOrigemFinal(const TLinhaConferencia& linha);

  private:
    struct TAbastecimentoTurno {
        double Litros;
        double Encerrante;
    };

    void Progresso(const QString& texto) const;
    void LeBicos();
    void LeNomePosto();
    void LeLeiturasDoTurno();
    // The shift's fuelings and those of the days just before it, where a
    // busy nozzle has its last one: one pass over MvAbast.
    void LeAbastecimentos();
    // For the nozzles the days before held nothing of: the day of each
    // one's last fueling before the shift (one pass, no sort), then that
    // day's fuelings.
    void LeUltimosAntesDoTurno(const QStringList& bicos);
    // A fueling read: the last one before the shift so far, or one of it.
    void Classifica(const TDataSet& abastecimento);
    void LeRegistrosForaDoBanco();
    void Calcula();
    // The likely causes of a row's difference.
    void Concilia(TLinhaConferencia& linha,
                  const std::vector<TAbastecimentoTurno>& abastecimentos) const;

    TConexao& m_conexao;
    QString m_diretorio;
    std::function<void(const QString&)> m_progresso;
    TTurnoConferencia m_turno;
    QString m_nomePosto;
    std::vector<TLinhaConferencia> m_linhas;
    QHash<QString, double> m_leiturasTurno;
    QHash<QString, std::vector<TAbastecimentoTurno>> m_abastecimentos;
    QHash<QString, double> m_ultimosAntes;
    QHash<QString, double> m_lidos;
    std::vector<TRegistroForaDoBanco> m_foraDoBanco;
};

// The journal's pending fuelings and the kept records of the program's
// directory, read without touching either file; records that name no
// nozzle or carry no number are left out.
std::vector<TRegistroForaDoBanco> LeRegistrosForaDoBanco(const QString& diretorioPrograma);
