//! Test-only. `nested_helper!(Name, attr, delimiter, depth)` expands to
//!
//! ```text
//! #[derive(Debug, faultline::Error)]
//! #[error("nested")]
//! struct Name(#[attr(((...x...)))] std::io::Error);
//! ```
//!
//! with `depth` groups of the given delimiter (`paren`, or `none` for the invisible groups
//! the compiler wraps macro fragments in) inside the helper attribute: deeper than any
//! hand-written source, as only another macro produces it.

use proc_macro::{Delimiter, Group, Ident, Punct, Spacing, Span, TokenStream, TokenTree};

#[proc_macro]
pub fn nested_helper(input: TokenStream) -> TokenStream {
    let args: Vec<TokenTree> =
        input.into_iter().filter(|t| !matches!(t, TokenTree::Punct(p) if p.as_char() == ',')).collect();
    let [TokenTree::Ident(name), TokenTree::Ident(attr), TokenTree::Ident(delimiter), TokenTree::Literal(depth)] =
        &args[..]
    else {
        panic!("usage: nested_helper!(Name, attr, paren|none, depth)");
    };
    let delimiter = match delimiter.to_string().as_str() {
        "paren" => Delimiter::Parenthesis,
        "none" => Delimiter::None,
        other => panic!("unknown delimiter `{other}`"),
    };
    let depth: usize = depth.to_string().parse().expect("a depth");

    let mut nested = TokenStream::from(TokenTree::Ident(Ident::new("x", Span::call_site())));
    for _ in 0..depth {
        nested = TokenStream::from(TokenTree::Group(Group::new(delimiter, nested)));
    }
    let mut helper = TokenStream::from(TokenTree::Ident(attr.clone()));
    helper.extend([TokenTree::Group(Group::new(Delimiter::Parenthesis, nested))]);

    let mut item: TokenStream = "#[derive(Debug, faultline::Error)] #[error(\"nested\")] struct".parse().unwrap();
    let mut field = TokenStream::from_iter([
        TokenTree::Punct(Punct::new('#', Spacing::Alone)),
        TokenTree::Group(Group::new(Delimiter::Bracket, helper)),
    ]);
    field.extend("std::io::Error".parse::<TokenStream>().unwrap());
    item.extend([
        TokenTree::Ident(name.clone()),
        TokenTree::Group(Group::new(Delimiter::Parenthesis, field)),
        TokenTree::Punct(Punct::new(';', Spacing::Alone)),
    ]);
    item
}
