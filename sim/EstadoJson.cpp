/*
 * Converts the simulator state to and from a QJsonObject, field by field under fixed key names.
 * EstadoParaJson and EstadoDeJson walk TEstado, handing each queued fueling to
 * PendenteParaJson/PendenteDeJson and each code-to-number map to MapaParaJson/MapaDeJson. Byte
 * strings travel as Latin-1 text. Optional or empty parts are written only when present, so every
 * reader falls back to the value a fresh TEstado or TPendente holds, and a file lacking newer keys
 * still loads.
 */
#include "sim/EstadoJson.h"

#include <QJsonArray>

namespace sim {

namespace {

// Latin-1 maps each byte 0..255 to exactly one character and Bytes maps it back, so any byte
// string, including NULs and malformed codes, survives the round trip unchanged.
QString Latin1(const QByteArray& b) {
    return QString::fromLatin1(b);
}
QByteArray Bytes(const QJsonValue& v) {
    return v.toString().toLatin1();
}

QJsonObject PendenteParaJson(const TPendente& a) {
    QJsonObject o;
    o[QLatin1String("codigo")] = a.Codigo;
    if (a.CodigoBruto)
        o[QLatin1String("codigoBruto")] = Latin1(*a.CodigoBruto);
    o[QLatin1String("litros")] = a.Litros;
    o[QLatin1String("valor")] = static_cast<qint64>(a.Valor);
    o[QLatin1String("preco")] = static_cast<qint64>(a.Preco);
    o[QLatin1String("data")] = Latin1(a.Data);
    o[QLatin1String("hora")] = Latin1(a.Hora);
    o[QLatin1String("registro")] = a.Registro;
    o[QLatin1String("encerrante")] = a.Encerrante;
    o[QLatin1String("tag")] = Latin1(a.Tag);
    o[QLatin1String("tamCodigo")] = a.TamCodigo;
    o[QLatin1String("tamData")] = a.TamData;
    o[QLatin1String("tamHora")] = a.TamHora;
    o[QLatin1String("tamTag")] = a.TamTag;
    if (a.TodosOsBytes)
        o[QLatin1String("todosOsBytes")] = *a.TodosOsBytes;
    return o;
}

// A missing key reads as the TPendente default: 0 or empty for most fields, and -1 for the four
// length fields, which keeps "no forced length" distinct from a forced length of 0.
TPendente PendenteDeJson(const QJsonObject& o) {
    TPendente a;
    a.Codigo = o[QLatin1String("codigo")].toInt();
    if (o.contains(QLatin1String("codigoBruto")))
        a.CodigoBruto = Bytes(o[QLatin1String("codigoBruto")]);
    a.Litros = o[QLatin1String("litros")].toDouble();
    a.Valor = o[QLatin1String("valor")].toInteger();
    a.Preco = o[QLatin1String("preco")].toInteger();
    a.Data = Bytes(o[QLatin1String("data")]);
    a.Hora = Bytes(o[QLatin1String("hora")]);
    a.Registro = o[QLatin1String("registro")].toInt();
    a.Encerrante = o[QLatin1String("encerrante")].toDouble();
    a.Tag = Bytes(o[QLatin1String("tag")]);
    a.TamCodigo = o[QLatin1String("tamCodigo")].toInt(-1);
    a.TamData = o[QLatin1String("tamData")].toInt(-1);
    a.TamHora = o[QLatin1String("tamHora")].toInt(-1);
    a.TamTag = o[QLatin1String("tamTag")].toInt(-1);
    if (o.contains(QLatin1String("todosOsBytes")))
        a.TodosOsBytes = static_cast<unsigned char>(o[QLatin1String("todosOsBytes")].toInt());
    return a;
}

// JSON keys must be strings, so each nozzle code becomes its decimal text: {10: 1234.5} is written
// as {"10": 1234.5}.
QJsonObject MapaParaJson(const std::map<int, double>& m) {
    QJsonObject o;
    for (const auto& [codigo, valor] : m)
        o[QString::number(codigo)] = valor;
    return o;
}

// Reverses MapaParaJson; a key that is not decimal text reads as code 0.
std::map<int, double> MapaDeJson(const QJsonObject& o) {
    std::map<int, double> m;
    for (auto it = o.begin(); it != o.end(); ++it)
        m[it.key().toInt()] = it.value().toDouble();
    return m;
}

}  // namespace

// Queue order is kept in the "fila" array; precosBomba, demoras, textoPPL and the continuous-feed
// keys are omitted when empty or unset.
QJsonObject EstadoParaJson(const TEstado& e) {
    QJsonObject o;
    QJsonArray fila;
    for (const auto& a : e.Fila)
        fila.append(PendenteParaJson(a));
    o[QLatin1String("fila")] = fila;
    o[QLatin1String("encerrantes")] = MapaParaJson(e.Encerrantes);
    QJsonObject codigos;
    for (const auto& [codigo, texto] : e.CodigosEncerrante)
        codigos[QString::number(codigo)] = Latin1(texto);
    o[QLatin1String("codigosEncerrante")] = codigos;
    QJsonArray status;
    for (unsigned char b : e.Status)
        status.append(b);
    o[QLatin1String("status")] = status;
    QJsonArray bloqueados;
    for (int c : e.Bloqueados)
        bloqueados.append(c);
    o[QLatin1String("bloqueados")] = bloqueados;
    o[QLatin1String("precos")] = MapaParaJson(e.Precos);
    if (!e.PrecosBomba.empty()) {
        QJsonObject bombas;
        // A rule stores only what it needs, "recusa" for a pump that refuses or "casas" otherwise;
        // on reading the absent one comes back as false or -1.
        for (const auto& [codigo, regra] : e.PrecosBomba) {
            QJsonObject r;
            if (regra.Recusa)
                r[QLatin1String("recusa")] = true;
            else
                r[QLatin1String("casas")] = regra.Casas;
            bombas[QString::number(codigo)] = r;
        }
        o[QLatin1String("precosBomba")] = bombas;
    }
    o[QLatin1String("portaAberta")] = e.PortaAberta;
    o[QLatin1String("porta")] = e.Porta;
    o[QLatin1String("resultadoInicializa")] = e.ResultadoInicializa;
    o[QLatin1String("relogioModo")] = Latin1(e.RelogioModo);
    o[QLatin1String("relogioInstante")] = e.RelogioInstante;
    if (e.TextoPPL)
        o[QLatin1String("textoPPL")] = Latin1(*e.TextoPPL);
    if (!e.Demoras.empty()) {
        QJsonObject demoras;
        for (const auto& [nome, ms] : e.Demoras)
            demoras[Latin1(nome)] = ms;
        o[QLatin1String("demoras")] = demoras;
    }
    o[QLatin1String("proximoRegistro")] = e.ProximoRegistro;
    o[QLatin1String("autoIntervalo")] = e.AutoIntervalo;
    QJsonArray autoBicos;
    for (int c : e.AutoBicos)
        autoBicos.append(c);
    o[QLatin1String("autoBicos")] = autoBicos;
    o[QLatin1String("autoUltimo")] = static_cast<qint64>(e.AutoUltimo);
    o[QLatin1String("autoProximo")] = e.AutoProximo;
    o[QLatin1String("semente")] = static_cast<qint64>(e.Semente);
    // The continuous feed's index and clock are written only when it has nozzles; when absent both
    // read back as 0.
    if (!e.ContinuoBicos.isEmpty()) {
        QJsonArray continuo;
        for (int c : e.ContinuoBicos)
            continuo.append(c);
        o[QLatin1String("continuoBicos")] = continuo;
        o[QLatin1String("continuoProximo")] = e.ContinuoProximo;
        o[QLatin1String("continuoMomento")] = static_cast<qint64>(e.ContinuoMomento);
    }
    return o;
}

// Defaults for missing keys match a fresh TEstado: resultadoInicializa 1, proximoRegistro
// PrimeiroRegistro and semente 12345, and 0, false or empty elsewhere.
TEstado EstadoDeJson(const QJsonObject& o) {
    TEstado e;
    for (const auto& v : o[QLatin1String("fila")].toArray())
        e.Fila.append(PendenteDeJson(v.toObject()));
    e.Encerrantes = MapaDeJson(o[QLatin1String("encerrantes")].toObject());
    const QJsonObject codigos = o[QLatin1String("codigosEncerrante")].toObject();
    for (auto it = codigos.begin(); it != codigos.end(); ++it)
        e.CodigosEncerrante[it.key().toInt()] = Bytes(it.value());
    const QJsonArray status = o[QLatin1String("status")].toArray();
    // Status keeps its fixed 48 slots: a longer array is cut at 48 entries, and a shorter one
    // leaves the remaining positions at 0.
    for (qsizetype i = 0; i < status.size() && i < qsizetype(e.Status.size()); ++i) {
        e.Status[std::size_t(i)] = static_cast<unsigned char>(status[i].toInt());
    }
    // Bloqueados is a set, so a code listed twice is kept once.
    for (const auto& v : o[QLatin1String("bloqueados")].toArray())
        e.Bloqueados.insert(v.toInt());
    e.Precos = MapaDeJson(o[QLatin1String("precos")].toObject());
    const QJsonObject bombas = o[QLatin1String("precosBomba")].toObject();
    for (auto it = bombas.begin(); it != bombas.end(); ++it) {
        const QJsonObject r = it.value().toObject();
        e.PrecosBomba[it.key().toInt()] =
            TPrecoBomba{r[QLatin1String("recusa")].toBool(), r[QLatin1String("casas")].toInt(-1)};
    }
    e.PortaAberta = o[QLatin1String("portaAberta")].toBool();
    e.Porta = o[QLatin1String("porta")].toInt();
    e.ResultadoInicializa = o[QLatin1String("resultadoInicializa")].toInt(1);
    e.RelogioModo = Bytes(o[QLatin1String("relogioModo")]);
    e.RelogioInstante = o[QLatin1String("relogioInstante")].toString();
    if (o.contains(QLatin1String("textoPPL")))
        e.TextoPPL = Bytes(o[QLatin1String("textoPPL")]);
    const QJsonObject demoras = o[QLatin1String("demoras")].toObject();
    for (auto it = demoras.begin(); it != demoras.end(); ++it)
        e.Demoras[it.key().toLatin1()] = it.value().toInt();
    e.ProximoRegistro = o[QLatin1String("proximoRegistro")].toInt(PrimeiroRegistro);
    e.AutoIntervalo = o[QLatin1String("autoIntervalo")].toInt();
    for (const auto& v : o[QLatin1String("autoBicos")].toArray())
        e.AutoBicos.append(v.toInt());
    e.AutoUltimo = o[QLatin1String("autoUltimo")].toInteger();
    e.AutoProximo = o[QLatin1String("autoProximo")].toInt();
    // The seed was written widened to qint64, so its full unsigned 32-bit range comes back intact
    // through the cast.
    e.Semente = static_cast<std::uint32_t>(o[QLatin1String("semente")].toInteger(12345));
    for (const auto& v : o[QLatin1String("continuoBicos")].toArray())
        e.ContinuoBicos.append(v.toInt());
    e.ContinuoProximo = o[QLatin1String("continuoProximo")].toInt();
    e.ContinuoMomento = o[QLatin1String("continuoMomento")].toInteger();
    return e;
}

}  // namespace sim
