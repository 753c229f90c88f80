/*
 * Builds fixtures for capture tests: raw fueling records laid out byte by byte, and a station
 * database in a temporary folder seeded with parameters, products, tanks and nozzles. The
 * constructor fills the database, opens the station's own connection on it and builds a capture
 * over that station. A second connection, opened only on first use, reads and writes what the
 * tests check. The capture's environment points at this object's station, log and dialogs, so a
 * capture must not outlive it.
 */
#include "EstacaoTeste.h"

#include <gtest/gtest.h>

#include "BancoTeste.h"

namespace {

// Offsets as the library fills them; the record headers are not trusted here.
template <typename TRegistro>
TRegistro Monta(const TCampos& c, std::size_t ofsHora, std::size_t tamHora, std::size_t ofsRegistro,
                std::size_t ofsEncerrante) {
    TRegistro r;
    // Every byte starts as 0xCC and only the fields written below overwrite it, so gaps between
    // fields keep that filler.
    std::memset(r.Bytes, 0xCC, sizeof r.Bytes);
    // Byte 0 is the presence flag, 1 or 0.
    r.Bytes[0] = c.Presente ? 1 : 0;
    registro::Grava<std::int64_t>(r.Bytes + 8, c.Dinheiro);
    registro::Grava<double>(r.Bytes + 16, c.Litros);
    registro::Grava<std::int64_t>(r.Bytes + 24, c.PrecoUnit);
    registro::GravaShortString(r.Bytes + 41, 3, c.Codigo);
    registro::GravaShortString(r.Bytes + 44, 11, c.Data);
    registro::GravaShortString(r.Bytes + ofsHora, tamHora, c.Hora);
    registro::Grava<std::int32_t>(r.Bytes + ofsRegistro, c.Registro);
    registro::Grava<double>(r.Bytes + ofsEncerrante, c.Encerrante);
    return r;
}

}  // namespace

TAbastecimento RegistroPadrao(const TCampos& c) {
    // The standard layout passes 65 for the time field and puts the register at 120 and the
    // totalizer at 128.
    return Monta<TAbastecimento>(c, 55, 65, 120, 128);
}

TAbastecimentoFid RegistroFid(const TCampos& c) {
    // The tagged layout passes 85 for the time field and moves the register and totalizer to 140
    // and 144, ahead of the tag at 154.
    TAbastecimentoFid r = Monta<TAbastecimentoFid>(c, 55, 85, 140, 144);
    registro::GravaShortString(r.Bytes + 154, 17, c.Fid);
    // A TamanhoFid of 0 or more overwrites the length byte the tag was written with; the default
    // -1 keeps it.
    if (c.TamanhoFid >= 0)
        r.Bytes[154] = static_cast<unsigned char>(c.TamanhoFid);
    return r;
}

TEstacaoTeste::TEstacaoTeste(const Opcoes& opcoes) {
    Banco = CriaBancoTeste(Pasta.path());
    // Nozzle 05 points at tank 99, which no row creates; the script ends in COMMIT, so the rows
    // are visible to the connections opened below.
    ExecutaSql(Banco,
               QStringLiteral("INSERT INTO ParaPosto VALUES (%1, 'N', 'COM1', '%2', 'S', 'N', 'S');"
                              "INSERT INTO Produto VALUES ('001', 'GASOLINA COMUM');"
                              "INSERT INTO Produto VALUES ('002', 'ETANOL HIDRATADO');"
                              "INSERT INTO Tanques VALUES ('12/A', '001');"
                              "INSERT INTO Tanques VALUES ('02', '002');"
                              "INSERT INTO Bombas (CodBico, Descricao, CodTanque, CodConcentrador) "
                              "  VALUES ('01', 'BICO 01 GASOLINA', '12/A', '031');"
                              "INSERT INTO Bombas (CodBico, Descricao, CodTanque, CodConcentrador) "
                              "  VALUES ('02', 'BICO 02 ETANOL', '02', '005');"
                              "INSERT INTO Bombas (CodBico, Descricao, CodTanque, CodConcentrador) "
                              "  VALUES ('03', 'BICO 03 ETANOL', '02', '255');"
                              "INSERT INTO Bombas (CodBico, Descricao, CodTanque, CodConcentrador) "
                              "  VALUES ('04', 'BICO 04 ETANOL', '02', '004');"
                              "INSERT INTO Bombas (CodBico, Descricao, CodTanque, CodConcentrador) "
                              "  VALUES ('05', 'BICO SEM TANQUE', '99', '010');"
                              "COMMIT;")
                   .arg(opcoes.Sequencia)
                   .arg(opcoes.ImpreDescBico));
    // Extra SQL runs after the seed rows and before the station opens, so the station reads it at
    // opening.
    if (!opcoes.SqlExtra.isEmpty())
        ExecutaSql(Banco, opcoes.SqlExtra);

    ConfiguraConexaoTeste(Estacao.CnVarmeno(), Banco);
    Estacao.Abre();
    // The capture is built only once the station is open.
    NovaCaptura();

    // The reader is only configured here; Consulta and Executa open it on first use.
    ConfiguraConexaoTeste(m_leitor, Banco);
}

void TEstacaoTeste::NovaCaptura() {
    Captura = std::make_unique<TCapturaAbastecimento>(Ambiente());
}

TEstacaoTeste::~TEstacaoTeste() {
    // Destroys the capture first, while the station, log and dialogs it was handed in Ambiente
    // still exist.
    Captura.reset();
}

TCapturaAbastecimento::TAmbiente TEstacaoTeste::Ambiente() {
    return TCapturaAbastecimento::TAmbiente{
        .Estacao = Estacao,
        .Log = Log,
        .Dialogos = Dialogos,
        .RestoreMainWindow = [this] { ++Restauracoes; },
        .ProcessaEventos = [this] { ++Eventos; },
        .Observadores = {},
    };
}

std::unique_ptr<TQuery> TEstacaoTeste::Consulta(const QString& sql) {
    if (!m_leitor.Connected())
        m_leitor.Open();
    auto q = std::make_unique<TQuery>();
    q->SetConnection(&m_leitor);
    q->SetSQL(sql);
    q->Open();
    // The returned query uses the fixture's reader connection, so it must be released before the
    // fixture.
    return q;
}

int TEstacaoTeste::Conta(const QString& sql) {
    // The query must name its count column N, e.g. SELECT COUNT(*) AS N FROM MvAbast.
    return Consulta(sql)->AsInteger(QStringLiteral("N"));
}

void TEstacaoTeste::Sql(const QString& script) {
    // Runs through ExecutaSql on the database path, not through the reader connection.
    ExecutaSql(Banco, script);
}

void TEstacaoTeste::Executa(const QString& sql) {
    if (!m_leitor.Connected())
        m_leitor.Open();
    TQuery q;
    q.SetConnection(&m_leitor);
    q.SetSQL(sql);
    q.ExecSQL();
}
