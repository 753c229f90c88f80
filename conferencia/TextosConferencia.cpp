#include "conferencia/TextosConferencia.h"

#include "base/Utilitarios.h"

namespace {

double SemMenosZero(double valor, int decimais) {
    const double r = Arredonda(valor, decimais);
    return r == 0 ? 0 : r;
}

QString Quantos(int n, const QString& singular, const QString& plural) {
    return QString::number(n) + QLatin1Char(' ') + (n == 1 ? singular : plural);
}

QString Origens(const TLinhaConferencia& l) {
    return TextoOrigemCurto(l.OrigemAbertura) + QStringLiteral(" / ") +
           TextoOrigemCurto(l.OrigemFechamento);
}

}  // namespace

QString TTurnoConferencia::Texto() const {
    QString nome = Controle;
    for (const QString& parte : {Descricao, Vendedor}) {
        if (!parte.isEmpty())
            nome += QLatin1Char(' ') + parte;
    }
    return nome + QStringLiteral(": ") + DateToStr(Inicio.date()) + QLatin1Char(' ') +
           TimeToStr(Inicio.time()) + QStringLiteral(" a ") + DateToStr(Fim.date()) +
           QLatin1Char(' ') + TimeToStr(Fim.time());
}

QString FormataLitros(double valor) {
    return FormatFloat(QStringLiteral("0.000"), SemMenosZero(valor, 3));
}

QString FormataReais(double valor) {
    return FormatFloat(QStringLiteral("0.00"), SemMenosZero(valor, 2));
}

namespace {

// Each origin's text, and the short one of the grid's narrow column. The
// last one stands for no origin.
struct TNomeOrigem {
    TOrigem Origem;
    const char* Texto;
    const char* Curto;
};
constexpr TNomeOrigem kNomesOrigem[] = {
    {TOrigem::Leitura, "leitura do turno (Tirar Encerrantes)", "leitura"},
    {TOrigem::LeituraAgora, "leitura do concentrador agora", "concentrador"},
    {TOrigem::UltimoAntes, "último abastecimento antes do turno", "últ. antes"},
    {TOrigem::Proposto, "inicial proposto na linha do turno em MvEncerrantes", "proposto"},
    {TOrigem::PrimeiroAbastecimento, "início do primeiro abastecimento do turno (abertura fraca)",
     "1º abast. (fraca)"},
    {TOrigem::UltimoGravado, "último abastecimento gravado", "últ. gravado"},
    {TOrigem::Nenhuma, "sem abastecimento", "-"},
};

const TNomeOrigem& NomeOrigem(TOrigem origem) {
    for (const TNomeOrigem& n : kNomesOrigem) {
        if (n.Origem == origem)
            return n;
    }
    return kNomesOrigem[std::size(kNomesOrigem) - 1];
}

}  // namespace

QString TextoOrigem(TOrigem origem, bool abertura) {
    // The opening's reading is the one taken when the shift before closed.
    if (origem == TOrigem::Leitura && abertura)
        return QStringLiteral("leitura do turno anterior (Tirar Encerrantes)");
    return QString::fromUtf8(NomeOrigem(origem).Texto);
}

QString TextoOrigemCurto(TOrigem origem) {
    return QString::fromUtf8(NomeOrigem(origem).Curto);
}

QString TextoCausa(const TCausa& c) {
    const QString litros = FormataLitros(c.Litros);
    switch (c.Tipo) {
        case TTipoCausa::Diario:
            return Quantos(c.Quantos, QStringLiteral("abastecimento ainda no diário do programa"),
                           QStringLiteral("abastecimentos ainda no diário do programa")) +
                   QStringLiteral(" (%1 l)").arg(litros);
        case TTipoCausa::Retido:
            return Quantos(c.Quantos, QStringLiteral("registro retido em AbastecimentosRetidos"),
                           QStringLiteral("registros retidos em AbastecimentosRetidos")) +
                   QStringLiteral(" (%1 l)").arg(litros);
        case TTipoCausa::Concentrador:
            return QStringLiteral("abastecimentos ainda no concentrador (%1 l)").arg(litros);
        case TTipoCausa::SemAbastecimento:
            return litros + QStringLiteral(" l sem nenhum abastecimento (salto do encerrante)");
        case TTipoCausa::Recuo:
            return QStringLiteral("o encerrante recuou %1 l (antes e depois conferidos à parte)")
                .arg(litros);
        case TTipoCausa::NaoIdentificada:
            break;
    }
    return QStringLiteral("causa não identificada (%1 l)").arg(litros);
}

QString TextoAviso(const TAviso& a, const TLinhaConferencia& l) {
    const QString litros = FormataLitros(a.Litros);
    switch (a.Tipo) {
        case TTipoAviso::SemLeitura:
            return QStringLiteral("sem leitura gravada no turno");
        case TTipoAviso::LeituraDesconsiderada:
            return QStringLiteral(
                "linha do turno sem leitura (final igual ao inicial) desconsiderada");
        case TTipoAviso::LeituraMenor:
            return QStringLiteral("leitura %1 l menor que a anterior").arg(litros);
        case TTipoAviso::AberturaFraca:
            return QStringLiteral(
                "abertura fraca: um abastecimento perdido antes do primeiro não "
                "aparece");
        case TTipoAviso::LeituraDuranteAbastecimento:
            return QStringLiteral("leitura durante um abastecimento (%1 l dele neste turno)")
                .arg(litros);
        case TTipoAviso::Volta:
            return QStringLiteral("o encerrante passou do máximo e recomeçou (%1 l somados)")
                .arg(FormataLitros(l.Voltas));
        case TTipoAviso::InicioForaDaLeitura:
            return QStringLiteral("o primeiro abastecimento não começa na leitura anterior (%1 l)")
                .arg(litros);
        case TTipoAviso::QuebraEntreTurnos:
            break;
    }
    return QStringLiteral("a abertura difere do fechamento do turno anterior (%1 l)").arg(litros);
}

QStringList TextosCausas(const TLinhaConferencia& l) {
    QStringList t;
    for (const TCausa& c : l.Causas)
        t << TextoCausa(c);
    return t;
}

QStringList TextosAvisos(const TLinhaConferencia& l) {
    QStringList t;
    for (const TAviso& a : l.Avisos)
        t << TextoAviso(a, l);
    return t;
}

QString CausasEObservacoes(const TLinhaConferencia& l) {
    return (TextosCausas(l) + TextosAvisos(l)).join(QStringLiteral("; "));
}

QString Situacao(const TLinhaConferencia& l) {
    return l.Divergente ? QStringLiteral("diferença") : QStringLiteral("confere");
}

QStringList CabecalhosTurno(bool quebra) {
    const QString q = quebra ? QStringLiteral("\n") : QStringLiteral(" ");
    return {QStringLiteral("Bico"),
            QStringLiteral("Descrição"),
            QStringLiteral("Encerrante") + q + QStringLiteral("inicial"),
            QStringLiteral("Encerrante") + q + QStringLiteral("final"),
            QStringLiteral("Origem") + q + QStringLiteral("(inicial / final)"),
            QStringLiteral("Litros pelo") + q + QStringLiteral("encerrante"),
            QStringLiteral("Litros") + q + QStringLiteral("gravados"),
            QStringLiteral("Abasteci-") + (quebra ? q : QString()) + QStringLiteral("mentos"),
            QStringLiteral("Valor") + q + QStringLiteral("gravado") + q + QStringLiteral("(R$)"),
            QStringLiteral("Diferença") + q + QStringLiteral("(l)"),
            QStringLiteral("Arredonda-") + (quebra ? q : QString()) + QStringLiteral("mento (l)"),
            QStringLiteral("Diferença (R$)") + q + QStringLiteral("ao preço do") + q +
                QStringLiteral("abastecimento vizinho"),
            QStringLiteral("Causas e") + q + QStringLiteral("observações")};
}

QStringList CamposTurno(const TLinhaConferencia& l) {
    return QStringList{l.CodBico,
                       l.Descricao,
                       FormataLitros(l.Abertura),
                       FormataLitros(l.Fechamento),
                       Origens(l),
                       FormataLitros(l.LitrosEncerrante)} +
           Apuracao(l) + QStringList{CausasEObservacoes(l)};
}

QStringList CamposTotalTurno(const TTotalLivro& t) {
    return QStringList{QStringLiteral("Total"),          QString(), QString(), QString(), QString(),
                       FormataLitros(t.LitrosEncerrante)} +
           Apuracao(t) +
           QStringList{t.Divergentes == 0
                           ? QString()
                           : Quantos(t.Divergentes, QStringLiteral("bico com diferença"),
                                     QStringLiteral("bicos com diferença"))};
}

QStringList CabecalhosLivro(bool quebra) {
    const QString q = quebra ? QStringLiteral("\n") : QStringLiteral(" ");
    return {QStringLiteral("Dia"),
            QStringLiteral("Turno"),
            QStringLiteral("Bico"),
            QStringLiteral("Produto"),
            QStringLiteral("Abertura"),
            QStringLiteral("Fechamento"),
            QStringLiteral("Origem") + q + QStringLiteral("(abertura /") + q +
                QStringLiteral("fechamento)"),
            QStringLiteral("Litros pelo") + q + QStringLiteral("encerrante"),
            QStringLiteral("Litros") + q + QStringLiteral("gravados"),
            QStringLiteral("Diferença") + q + QStringLiteral("(l)"),
            QStringLiteral("Diferença (R$)") + q + QStringLiteral("ao preço do") + q +
                QStringLiteral("abastecimento vizinho"),
            QStringLiteral("Quebras, causas") + q + QStringLiteral("e observações")};
}

QStringList CamposLivro(const TLinhaConferencia& l, const TTurnoConferencia& turno) {
    return {DateToStr(turno.Inicio.date()),
            turno.Controle,
            l.CodBico,
            l.Produto,
            FormataLitros(l.Abertura),
            FormataLitros(l.Fechamento),
            Origens(l),
            FormataLitros(l.LitrosEncerrante),
            FormataLitros(l.LitrosGravados),
            FormataLitros(l.Diferenca),
            FormataReais(l.DiferencaValor),
            CausasEObservacoes(l)};
}

QStringList CamposTotalLivro(const QString& titulo, const TTotalLivro& t) {
    return {titulo,
            QString(),
            QString(),
            QString(),
            QString(),
            QString(),
            QString(),
            FormataLitros(t.LitrosEncerrante),
            FormataLitros(t.LitrosGravados),
            FormataLitros(t.Diferenca),
            FormataReais(t.DiferencaValor),
            t.Divergentes == 0 ? QString()
                               : Quantos(t.Divergentes, QStringLiteral("linha com diferença"),
                                         QStringLiteral("linhas com diferença"))};
}

std::vector<TLinhaTabela> TabelaTurno(const std::vector<TLinhaConferencia>& linhas) {
    std::vector<TLinhaTabela> tabela;
    tabela.reserve(linhas.size() + 1);
    for (const TLinhaConferencia& l : linhas)
        tabela.push_back(
            {CamposTurno(l), l.Divergente ? TEstiloLinha::Vermelha : TEstiloLinha::Normal});
    tabela.push_back({CamposTotalTurno(SomaLinhas(linhas)), TEstiloLinha::Total});
    return tabela;
}

std::vector<TLinhaTabela> TabelaLivro(const std::vector<TLinhaConferencia>& linhas,
                                      const std::vector<TTurnoConferencia>& turnos) {
    std::vector<TLinhaTabela> tabela;
    for (const TLinhaConferencia& l : linhas) {
        TEstiloLinha estilo = TEstiloLinha::Normal;
        if (l.Divergente)
            estilo = TEstiloLinha::Vermelha;
        else if (l.Tem(TTipoAviso::QuebraEntreTurnos) || l.Tem(TTipoAviso::LeituraMenor) ||
                 l.Tem(TTipoAviso::InicioForaDaLeitura) || l.Tem(TTipoAviso::SemLeitura) ||
                 l.Tem(TTipoAviso::LeituraDesconsiderada))
            estilo = TEstiloLinha::Aviso;
        tabela.push_back({CamposLivro(l, turnos[std::size_t(l.Turno)]), estilo});
    }
    for (const TTotalLivro& t : TotaisPorDia(linhas, turnos))
        tabela.push_back({CamposTotalLivro(QStringLiteral("Total do dia ") + DateToStr(t.Dia), t),
                          TEstiloLinha::Total});
    for (const TTotalLivro& t : TotaisPorBico(linhas))
        tabela.push_back({CamposTotalLivro(QStringLiteral("Total do bico ") + t.CodBico, t),
                          TEstiloLinha::Total});
    for (const TTotalLivro& t : TotaisPorProduto(linhas))
        tabela.push_back(
            {CamposTotalLivro(QStringLiteral("Total de ") + t.Produto, t), TEstiloLinha::Total});
    tabela.push_back({CamposTotalLivro(QStringLiteral("Total do período"), SomaLinhas(linhas)),
                      TEstiloLinha::Total});
    return tabela;
}

std::vector<double> LargurasTurno() {
    return {4, 10, 7, 7, 8, 6.5, 6, 5, 6.5, 6, 6, 8.5, 19.5};
}

std::vector<double> LargurasLivro() {
    return {6, 5, 3.5, 9, 7, 7, 8, 6.5, 6.5, 5.5, 8.5, 27};
}

std::vector<bool> NumericasTurno() {
    std::vector<bool> n(TColunaTurno::Quantas, false);
    for (int c :
         {TColunaTurno::Inicial, TColunaTurno::Final, TColunaTurno::LitrosEncerrante,
          TColunaTurno::LitrosGravados, TColunaTurno::Abastecimentos, TColunaTurno::ValorGravado,
          TColunaTurno::Diferenca, TColunaTurno::Arredondamento, TColunaTurno::DiferencaValor})
        n[std::size_t(c)] = true;
    return n;
}

std::vector<bool> NumericasLivro() {
    std::vector<bool> n(TColunaLivro::Quantas, false);
    for (int c :
         {TColunaLivro::Abertura, TColunaLivro::Fechamento, TColunaLivro::LitrosEncerrante,
          TColunaLivro::LitrosGravados, TColunaLivro::Diferenca, TColunaLivro::DiferencaValor})
        n[std::size_t(c)] = true;
    return n;
}
