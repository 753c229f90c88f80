// The 22 entry points of the simulated concentrator library. Each call is
// journalled first, then acts on the shared state under its lock. Nothing
// escapes into the caller: a failure returns -1 and leaves its area as it was.

#include <QDateTime>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <thread>

#include "capture/registros/Abastecimento.h"
#include "concentrator/CompanytecApi.h"
#include "sim/EstadoSimulador.h"
#include "sim/RegistroSimulado.h"
#include "sim/SessaoSimulador.h"

// C linkage and default visibility make each entry point findable by its plain name in the shared
// library.
#define COMPANYTEC_EXPORTA extern "C" __attribute__((visibility("default")))

// Declared from the shared call shapes: a definition below that differs from
// them does not compile.
COMPANYTEC_EXPORTA companytec::FnFechaSerial FechaSerial;
COMPANYTEC_EXPORTA companytec::FnInicializaSerial InicializaSerial;
COMPANYTEC_EXPORTA companytec::FnSetClock SetClock;
COMPANYTEC_EXPORTA companytec::FnLeStatus LeStatus;
COMPANYTEC_EXPORTA companytec::FnLeAbastecimento LeAbastecimento;
COMPANYTEC_EXPORTA companytec::FnLeAbastecimentoFid LeAbastecimentoFid;
COMPANYTEC_EXPORTA companytec::FnConsultaEncerrante ConsultaEncerrante;
COMPANYTEC_EXPORTA companytec::FnAlteraPreco AlteraPreco;
COMPANYTEC_EXPORTA companytec::FnPreset Preset;
COMPANYTEC_EXPORTA companytec::FnLePPL LePPL;
COMPANYTEC_EXPORTA companytec::FnLeStringAb LeStringAb;
COMPANYTEC_EXPORTA companytec::FnCobLeSTEncerrante CobLeSTEncerrante;
COMPANYTEC_EXPORTA companytec::FnWriteSerial WriteSerial;
COMPANYTEC_EXPORTA companytec::FnRefEncerrante RefEncerrante;
COMPANYTEC_EXPORTA companytec::FnRefAltPreco RefAltPreco;
COMPANYTEC_EXPORTA companytec::FnLeAbFix LeAbFix;
COMPANYTEC_EXPORTA companytec::FnIncrementa Incrementa;
COMPANYTEC_EXPORTA companytec::FnLeStStatus LeStStatus;
COMPANYTEC_EXPORTA companytec::FnLeVisualizacao LeVisualizacao;
COMPANYTEC_EXPORTA companytec::FnRefLePPL RefLePPL;
COMPANYTEC_EXPORTA companytec::FnBloqueiaBico BloqueiaBico;
COMPANYTEC_EXPORTA companytec::FnAutoLibera AutoLibera;

namespace {

using sim::Aspas;
using sim::LinhaChamada;
using sim::TSessao;

// Every call opens a fresh session on the default folder and reads its delay before running the
// body, so even a body that throws still answers late. The session is destroyed at the end of the
// try block, before the sleep. A thrown exception is reported on stderr under the entry point's
// name and the call returns -1.
template <typename F>
std::int32_t Protegido(const char* nome, F&& corpo) {
    std::int32_t resultado = -1;
    int demora = 0;
    try {
        TSessao sessao(sim::PastaPadrao());
        demora = sessao.Estado().DemoraDe(nome);
        resultado = corpo(sessao);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "libCompanytec: %s: %s\n", nome, e.what());
    } catch (...) {
        std::fprintf(stderr, "libCompanytec: %s: falha\n", nome);
    }
    // A slow line answers late, as a serial link does, without holding the
    // state's lock meanwhile.
    if (demora > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(demora));
    return resultado;
}

// Numbers in journal lines use the shortest C-locale form.
QByteArray Numero(double v) {
    return sim::TextoNumero(v);
}

// Prices and totalizers as the library's texts give them: comma, fixed decimals.
QByteArray TextoVirgula(double v, int decimais) {
    // 5.899 with 4 decimals gives "5,8990"; 1234.5 with 2 gives "1234,50".
    return QByteArray::number(v, 'f', decimais).replace('.', ',');
}

// Codes here are decimal text. A null code, non-numeric text or a nozzle without a price all give
// 0.
double PrecoDe(const sim::TEstado& e, const char* codigo) {
    const auto c = codigo != nullptr ? sim::LeDecimal(codigo) : std::nullopt;
    if (!c)
        return 0;
    const auto it = e.Precos.find(*c);
    return it != e.Precos.end() ? it->second : 0;
}

// A forced PPL text answers for every nozzle, whatever code was asked.
QByteArray TextoPPL(const sim::TEstado& e, const char* codigo) {
    return e.TextoPPL ? *e.TextoPPL : TextoVirgula(PrecoDe(e, codigo), 4);
}

double EncerranteDe(const sim::TEstado& e, const char* codigo) {
    const auto c = codigo != nullptr ? sim::LeDecimal(codigo) : std::nullopt;
    if (!c)
        return 0;
    const auto it = e.Encerrantes.find(*c);
    return it != e.Encerrantes.end() ? it->second : 0;
}

// The whole area is first set to sim::Padrao, then the code and the totalizer are written at their
// offsets. The code written may be a per-nozzle substitute from CodigosEncerrante, but the value
// is always the totalizer of the nozzle actually asked.
void PreencheLeitura(const sim::TEstado& e, const char* pedido, unsigned char* leitura) {
    std::memset(leitura, sim::Padrao, TLeituraEncerrante::Tamanho);
    const auto c = sim::LeDecimal(pedido);
    const auto outro = c ? e.CodigosEncerrante.find(*c) : e.CodigosEncerrante.end();
    const char* codigo = outro != e.CodigosEncerrante.end() ? outro->second.constData() : pedido;
    registro::GravaShortString(leitura + TLeituraEncerrante::OfsCodigo,
                               TLeituraEncerrante::TamCodigo, codigo);
    registro::Grava<double>(leitura + TLeituraEncerrante::OfsValor, EncerranteDe(e, pedido));
}

// Each read may first generate an automatic or a continuous fueling, then hands over the oldest
// queued fueling in the record shape chosen by fid. It returns 1 with a record, 0 with a zeroed
// record when the queue is empty, and -1 for a null area.
std::int32_t Le(const char* nome, unsigned char* registro, bool fid) {
    return Protegido(nome, [&](TSessao& s) -> std::int32_t {
        s.Registra(LinhaChamada(nome));
        if (registro == nullptr)
            return -1;
        sim::TEstado& e = s.Estado();
        // Both values are taken before generating so that a change shows that a fueling was just
        // queued.
        const auto ultimoAuto = e.AutoUltimo;
        e.GeraAutomatico(QDateTime::currentMSecsSinceEpoch());
        const auto proximoContinuo = e.ContinuoMomento;
        e.GeraContinuo();
        const TFormaRegistro forma = FormaDoFid(fid);
        const std::size_t tamanho = TamanhoRegistro(forma);
        // A fueling just generated is in the queue on disk before it is
        // handed over, so no hand-over names a fueling no state knows.
        if (e.AutoUltimo != ultimoAuto || e.ContinuoMomento != proximoContinuo)
            s.Salva();
        // An empty queue needs no save, since nothing in the state changed.
        if (e.Fila.isEmpty()) {
            std::memset(registro, 0, tamanho);
            return 0;
        }
        // takeFirst hands over fuelings oldest first.
        const sim::TPendente a = e.Fila.takeFirst();
        unsigned char bytes[TAbastecimentoFid::Tamanho];
        sim::PreencheRegistro(a, bytes, forma);
        // The caller runs in the same process and may be killed at any
        // moment. The queue without this fueling is written aside first; then
        // the ENTREGUE line, then one rename, then the copy. Killed before the
        // rename, the fueling is still queued and handed over again; after
        // it, only the copy and the caller's own journal write are left. The
        // line is not flushed: a killed process loses nothing the page cache
        // holds, and a flush would only widen that gap.
        s.PreparaSalva();
        s.Registra(sim::LinhaEntregue(nome, a, bytes, tamanho));
        e = sim::TEstado();  // freed now, not after the rename
        s.ConcluiSalva();
        // The caller's area is written only after the state without this fueling has been
        // committed.
        std::memcpy(registro, bytes, tamanho);
        return 1;
    });
}

// Shared by AlteraPreco and RefAltPreco; the journal line holds the quoted address, the price and
// any extra text such as the mode. The address is hexadecimal, so "0A" is nozzle 10. A bad address
// returns -1 after journalling, leaves the state unchanged and does not touch the return byte.
std::int32_t MudaPreco(const char* nome, const char* endereco, double preco,
                       const QByteArray& extra, unsigned char* retorno) {
    return Protegido(nome, [&](TSessao& s) -> std::int32_t {
        QByteArray args = Aspas(endereco) + ' ' + Numero(preco);
        if (!extra.isEmpty())
            args += ' ' + extra;
        s.Registra(LinhaChamada(nome, args));
        const auto codigo = endereco != nullptr ? sim::LeHex(endereco) : std::nullopt;
        if (!codigo)
            return -1;
        // The concentrator takes the command; the pump may still keep its
        // old price or round the new one.
        s.Estado().MudaPreco(*codigo, preco);
        s.Salva();
        // The return byte is set only for callers that pass one; AlteraPreco passes none.
        if (retorno != nullptr)
            *retorno = 1;
        return 0;
    });
}

// Inserting or erasing in the set is idempotent, so blocking a nozzle twice, or releasing one that
// is not blocked, still saves and returns 0.
std::int32_t MudaBloqueio(const char* nome, const char* endereco, bool bloqueia) {
    return Protegido(nome, [&](TSessao& s) -> std::int32_t {
        s.Registra(LinhaChamada(nome, Aspas(endereco)));
        const auto codigo = endereco != nullptr ? sim::LeHex(endereco) : std::nullopt;
        if (!codigo)
            return -1;
        if (bloqueia) {
            s.Estado().Bloqueados.insert(*codigo);
        } else {
            s.Estado().Bloqueados.erase(*codigo);
        }
        s.Salva();
        return 0;
    });
}

// Text handed back through a reference stays valid until the next such call.
thread_local QByteArray TextoReferencia;

}  // namespace

// Always succeeds and closes the port whatever its previous state.
std::int32_t FechaSerial() {
    return Protegido("FechaSerial", [&](TSessao& s) -> std::int32_t {
        s.Registra(LinhaChamada("FechaSerial"));
        s.Estado().PortaAberta = false;
        s.Salva();
        return 0;
    });
}

// Returns the configured result as given; the port counts as open when its low byte is non-zero,
// so 1 opens it and 256 leaves it closed.
std::int32_t InicializaSerial(std::uint8_t porta) {
    return Protegido("InicializaSerial", [&](TSessao& s) -> std::int32_t {
        s.Registra(LinhaChamada("InicializaSerial", QByteArray::number(porta)));
        sim::TEstado& e = s.Estado();
        e.Porta = porta;
        e.PortaAberta = (static_cast<std::uint32_t>(e.ResultadoInicializa) & 0xFFu) != 0;
        s.Salva();
        return e.ResultadoInicializa;
    });
}

// Stores the mode text as given, together with the local time of the call.
std::int32_t SetClock(const char* modo) {
    return Protegido("SetClock", [&](TSessao& s) -> std::int32_t {
        s.Registra(LinhaChamada("SetClock", Aspas(modo)));
        if (modo == nullptr)
            return -1;
        s.Estado().RelogioModo = modo;
        s.Estado().RelogioInstante = QDateTime::currentDateTime().toString(Qt::ISODate);
        s.Salva();
        return 0;
    });
}

// Read-only, so nothing is saved; blocked nozzles show 5 at their channel's position.
std::int32_t LeStatus(unsigned char* status48) {
    return Protegido("LeStatus", [&](TSessao& s) -> std::int32_t {
        s.Registra(LinhaChamada("LeStatus"));
        if (status48 == nullptr)
            return -1;
        const auto status = s.Estado().StatusReportado();
        std::memcpy(status48, status.data(), status.size());
        return 0;
    });
}

// Both reads share the same queue and differ only in the record shape they fill.
std::int32_t LeAbastecimento(unsigned char* registro144) {
    return Le("LeAbastecimento", registro144, false);
}

std::int32_t LeAbastecimentoFid(unsigned char* registro176) {
    return Le("LeAbastecimentoFid", registro176, true);
}

// Modes other than the litre totalizer return -1 without writing the area.
std::int32_t ConsultaEncerrante(unsigned char* leitura16, std::int32_t modo, const char* codigo) {
    return Protegido("ConsultaEncerrante", [&](TSessao& s) -> std::int32_t {
        s.Registra(
            LinhaChamada("ConsultaEncerrante", QByteArray::number(modo) + ' ' + Aspas(codigo)));
        // Only the totalizer in litres is known; any other mode fails untouched.
        if (leitura16 == nullptr || codigo == nullptr || modo != companytec::ModoEncerranteL)
            return -1;
        PreencheLeitura(s.Estado(), codigo, leitura16);
        return 0;
    });
}

// No mode is passed and no return byte is set.
std::int32_t AlteraPreco(const char* endereco, double preco) {
    return MudaPreco("AlteraPreco", endereco, preco, QByteArray(), nullptr);
}

// Only journalled; the state is unchanged and the call always returns 0.
std::int32_t Preset(const char* endereco, double valor, std::uint8_t modo) {
    return Protegido("Preset", [&](TSessao& s) -> std::int32_t {
        s.Registra(LinhaChamada(
            "Preset", Aspas(endereco) + ' ' + Numero(valor) + ' ' + QByteArray::number(modo)));
        return 0;
    });
}

std::int32_t LePPL(const char* codigo, char* preco16) {
    return Protegido("LePPL", [&](TSessao& s) -> std::int32_t {
        s.Registra(LinhaChamada("LePPL", Aspas(codigo)));
        if (preco16 == nullptr)
            return -1;
        // The text is cut to leave room for the terminator, and copying size + 1 bytes includes
        // the NUL that QByteArray keeps after its data.
        const QByteArray texto = TextoPPL(s.Estado(), codigo).left(companytec::TamanhoPPL - 1);
        std::memcpy(preco16, texto.constData(), std::size_t(texto.size()) + 1);
        return 0;
    });
}

// Always answers with an empty string.
std::int32_t LeStringAb(char* texto128) {
    return Protegido("LeStringAb", [&](TSessao& s) -> std::int32_t {
        s.Registra(LinhaChamada("LeStringAb"));
        if (texto128 == nullptr)
            return -1;
        texto128[0] = '\0';
        return 0;
    });
}

// Fills the area the same way as ConsultaEncerrante, but without a mode to check.
std::int32_t CobLeSTEncerrante(const char* codigo, unsigned char* leitura16) {
    return Protegido("CobLeSTEncerrante", [&](TSessao& s) -> std::int32_t {
        s.Registra(LinhaChamada("CobLeSTEncerrante", Aspas(codigo)));
        if (leitura16 == nullptr || codigo == nullptr)
            return -1;
        PreencheLeitura(s.Estado(), codigo, leitura16);
        return 0;
    });
}

// The text is only journalled; the result reflects whether the port is open.
std::int32_t WriteSerial(const char* texto) {
    return Protegido("WriteSerial", [&](TSessao& s) -> std::int32_t {
        s.Registra(LinhaChamada("WriteSerial", Aspas(texto)));
        return s.Estado().PortaAberta ? 0 : -1;
    });
}

std::int32_t RefEncerrante(const char* codigo, const char** texto) {
    return Protegido("RefEncerrante", [&](TSessao& s) -> std::int32_t {
        s.Registra(LinhaChamada("RefEncerrante", Aspas(codigo)));
        if (texto == nullptr)
            return -1;
        // Two decimals with a comma; an unknown nozzle gives "0,00". The pointer stays valid until
        // the next Ref call on the same thread.
        TextoReferencia = TextoVirgula(EncerranteDe(s.Estado(), codigo), 2);
        *texto = TextoReferencia.constData();
        return 0;
    });
}

std::int32_t RefAltPreco(const char* endereco, double preco, std::uint8_t modo,
                         unsigned char* retorno) {
    // The mode appears only in the journal line.
    return MudaPreco("RefAltPreco", endereco, preco, QByteArray::number(modo), retorno);
}

std::int32_t LeAbFix(unsigned char* registro144) {
    return Protegido("LeAbFix", [&](TSessao& s) -> std::int32_t {
        s.Registra(LinhaChamada("LeAbFix"));
        if (registro144 == nullptr)
            return -1;
        // Always answers with an all-zero area.
        std::memset(registro144, 0, companytec::TamanhoAbFix);
        return 0;
    });
}

std::int32_t Incrementa() {
    // Only journalled; the call always returns 0.
    return Protegido("Incrementa", [&](TSessao& s) -> std::int32_t {
        s.Registra(LinhaChamada("Incrementa"));
        return 0;
    });
}

std::int32_t LeStStatus(unsigned char* status100) {
    return Protegido("LeStStatus", [&](TSessao& s) -> std::int32_t {
        s.Registra(LinhaChamada("LeStStatus"));
        if (status100 == nullptr)
            return -1;
        // One digit per position, the rest of the area NUL.
        std::memset(status100, 0, companytec::TamanhoStStatus);
        const auto status = s.Estado().StatusReportado();
        for (std::size_t i = 0; i < status.size(); ++i) {
            // Each position becomes its last decimal digit, so a status of 5 gives '5' and a
            // status of 12 gives '2'.
            status100[i] = static_cast<unsigned char>('0' + status[i] % 10);
        }
        return 0;
    });
}

std::int32_t LeVisualizacao(unsigned char* area) {
    return Protegido("LeVisualizacao", [&](TSessao& s) -> std::int32_t {
        s.Registra(LinhaChamada("LeVisualizacao"));
        if (area == nullptr)
            return -1;
        const sim::TEstado& e = s.Estado();
        // For example, "PENDENTES=3 PORTA=ABERTA"; the copy is cut so that at least one
        // terminating NUL remains.
        const QByteArray texto = QByteArrayLiteral("PENDENTES=") +
                                 QByteArray::number(e.Fila.size()) +
                                 " PORTA=" + (e.PortaAberta ? "ABERTA" : "FECHADA");
        std::memset(area, 0, companytec::TamanhoVisualizacao);
        std::memcpy(
            area, texto.constData(),
            std::min<std::size_t>(std::size_t(texto.size()), companytec::TamanhoVisualizacao - 1));
        return 0;
    });
}

std::int32_t RefLePPL(const char* codigo, const char** texto) {
    return Protegido("RefLePPL", [&](TSessao& s) -> std::int32_t {
        s.Registra(LinhaChamada("RefLePPL", Aspas(codigo)));
        if (texto == nullptr)
            return -1;
        // Unlike LePPL, the text is not cut to TamanhoPPL.
        TextoReferencia = TextoPPL(s.Estado(), codigo);
        *texto = TextoReferencia.constData();
        return 0;
    });
}

// Blocking shows in LeStatus and LeStStatus as 5 at the nozzle's position.
std::int32_t BloqueiaBico(const char* endereco) {
    return MudaBloqueio("BloqueiaBico", endereco, true);
}

// Releases the block set by BloqueiaBico for the same hexadecimal address.
std::int32_t AutoLibera(const char* endereco) {
    return MudaBloqueio("AutoLibera", endereco, false);
}
