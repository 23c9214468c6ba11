//! The derive behind `faultline`. Depend on `faultline` and write
//! `#[derive(faultline::Error)]`; this crate is its proc-macro half.
//!
//! The expansion itself is done by a C++ engine linked into this crate. This file only
//! moves tokens across: it flattens the input into one byte buffer, keeps every span in
//! a table the engine refers to by index, and rebuilds the engine's output.

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

// The engine's C ABI; `entry.hpp` declares it for C++ and says what the status and the
// buffers mean.
extern "C" {
    fn faultline_derive_error(input: *const u8, input_len: usize, output: *mut *mut u8, output_len: *mut usize) -> i32;
    fn faultline_free(buffer: *mut u8);
}

const TAG_IDENT: u8 = 0;
const TAG_PUNCT: u8 = 1;
const TAG_LITERAL: u8 = 2;
const TAG_GROUP: u8 = 3;
const TAG_END: u8 = 4;
const CALL_SITE_HYGIENE: u32 = 0x8000_0000;

/// `#[derive(Error)]`: `std::error::Error`, `Display` and `From` for a struct or enum.
///
/// # Panics
///
/// Only on an internal fault of the engine, with its message; the compiler reports it as
/// a failed derive. Misused attributes are compile errors, not panics.
#[proc_macro_derive(Error, attributes(backtrace, error, from, source))]
pub fn derive_error(input: TokenStream) -> TokenStream {
    let mut encoder = Encoder { bytes: Vec::new(), spans: vec![Span::call_site()] };
    encoder.stream(input);
    encoder.bytes.push(TAG_END);

    let (status, output) = call_engine(&encoder.bytes);
    assert!(status == 0 || !output.is_empty(), "internal error in the faultline derive");
    assert!(status == 0, "{}", String::from_utf8_lossy(&output));
    match decode(&output, &encoder.spans) {
        Ok(tokens) => tokens,
        Err(message) => panic!("internal error: {message}"),
    }
}

fn call_engine(input: &[u8]) -> (i32, Vec<u8>) {
    let mut out: *mut u8 = std::ptr::null_mut();
    let mut out_len: usize = 0;
    // SAFETY: the engine reads `input` and writes a buffer it allocated into `out`, which
    // is copied here and handed back to the engine to free. It catches every exception
    // at its boundary, so nothing unwinds across the call.
    unsafe {
        let status = faultline_derive_error(input.as_ptr(), input.len(), &mut out, &mut out_len);
        let bytes = if out.is_null() { Vec::new() } else { std::slice::from_raw_parts(out, out_len).to_vec() };
        faultline_free(out);
        (status, bytes)
    }
}

struct Encoder {
    bytes: Vec<u8>,
    spans: Vec<Span>,
}

impl Encoder {
    fn span(&mut self, span: Span) {
        let index = u32::try_from(self.spans.len()).expect("more than 4 billion tokens in one derive input");
        self.spans.push(span);
        self.bytes.extend_from_slice(&index.to_le_bytes());
    }

    fn text(&mut self, text: &str) {
        let len = u32::try_from(text.len()).expect("a token longer than 4 GiB");
        self.bytes.extend_from_slice(&len.to_le_bytes());
        self.bytes.extend_from_slice(text.as_bytes());
    }

    // A stack of the groups being walked instead of a call per group: another macro can
    // hand over tokens nested deeper than the compiler's thread has stack for.
    fn stream(&mut self, stream: TokenStream) {
        let mut open = vec![stream.into_iter()];
        while let Some(trees) = open.last_mut() {
            let Some(tree) = trees.next() else {
                open.pop();
                if !open.is_empty() {
                    self.bytes.push(TAG_END);
                }
                continue;
            };
            match tree {
                TokenTree::Ident(ident) => {
                    self.bytes.push(TAG_IDENT);
                    self.span(ident.span());
                    let text = ident.to_string();
                    if let Some(bare) = text.strip_prefix("r#") {
                        self.bytes.push(1);
                        self.text(bare);
                    } else {
                        self.bytes.push(0);
                        self.text(&text);
                    }
                }
                TokenTree::Punct(punct) => {
                    self.bytes.push(TAG_PUNCT);
                    self.span(punct.span());
                    self.bytes.push(punct.as_char() as u8);
                    self.bytes.push(u8::from(punct.spacing() == Spacing::Joint));
                }
                TokenTree::Literal(literal) => {
                    self.bytes.push(TAG_LITERAL);
                    self.span(literal.span());
                    self.text(&literal.to_string());
                }
                TokenTree::Group(group) => {
                    self.bytes.push(TAG_GROUP);
                    self.bytes.push(match group.delimiter() {
                        Delimiter::Parenthesis => 0,
                        Delimiter::Brace => 1,
                        Delimiter::Bracket => 2,
                        Delimiter::None => 3,
                    });
                    self.span(group.span());
                    self.span(group.span_open());
                    self.span(group.span_close());
                    open.push(group.stream().into_iter());
                }
            }
        }
    }
}

struct Reader<'a> {
    bytes: &'a [u8],
    at: usize,
    spans: &'a [Span],
}

impl Reader<'_> {
    fn byte(&mut self) -> Result<u8, String> {
        let b = *self.bytes.get(self.at).ok_or("truncated token buffer")?;
        self.at += 1;
        Ok(b)
    }

    fn u32(&mut self) -> Result<u32, String> {
        let end = self.at + 4;
        let b = self.bytes.get(self.at..end).ok_or("truncated token buffer")?;
        self.at = end;
        Ok(u32::from_le_bytes([b[0], b[1], b[2], b[3]]))
    }

    fn span(&mut self) -> Result<Span, String> {
        let raw = self.u32()?;
        let index = (raw & !CALL_SITE_HYGIENE) as usize;
        let span = self.spans.get(index).copied().ok_or_else(|| format!("span index {index} out of range"))?;
        // The call site's hygiene at another token's place: resolves like generated code,
        // reports errors where the user wrote that token.
        Ok(if raw & CALL_SITE_HYGIENE != 0 { Span::call_site().located_at(span) } else { span })
    }

    fn text(&mut self) -> Result<&str, String> {
        let len = self.u32()? as usize;
        let end = self.at + len;
        let b = self.bytes.get(self.at..end).ok_or("truncated token buffer")?;
        self.at = end;
        std::str::from_utf8(b).map_err(|e| e.to_string())
    }
}

// Iterative, so that deeply nested output cannot exhaust the stack.
fn decode(bytes: &[u8], spans: &[Span]) -> Result<TokenStream, String> {
    let mut reader = Reader { bytes, at: 0, spans };
    let mut stack: Vec<(Vec<TokenTree>, Delimiter, Span)> = vec![(Vec::new(), Delimiter::None, Span::call_site())];
    loop {
        match reader.byte()? {
            TAG_IDENT => {
                let span = reader.span()?;
                let raw = reader.byte()? != 0;
                let text = reader.text()?;
                let ident = if raw { Ident::new_raw(text, span) } else { Ident::new(text, span) };
                stack.last_mut().unwrap().0.push(TokenTree::Ident(ident));
            }
            TAG_PUNCT => {
                let span = reader.span()?;
                let ch = reader.byte()? as char;
                let spacing = if reader.byte()? != 0 { Spacing::Joint } else { Spacing::Alone };
                let mut punct = Punct::new(ch, spacing);
                punct.set_span(span);
                stack.last_mut().unwrap().0.push(TokenTree::Punct(punct));
            }
            TAG_LITERAL => {
                let span = reader.span()?;
                let text = reader.text()?;
                let mut literal: Literal = text.parse().map_err(|_| format!("invalid literal `{text}`"))?;
                literal.set_span(span);
                stack.last_mut().unwrap().0.push(TokenTree::Literal(literal));
            }
            TAG_GROUP => {
                let delimiter = match reader.byte()? {
                    0 => Delimiter::Parenthesis,
                    1 => Delimiter::Brace,
                    2 => Delimiter::Bracket,
                    _ => Delimiter::None,
                };
                let span = reader.span()?;
                reader.span()?;
                reader.span()?;
                stack.push((Vec::new(), delimiter, span));
            }
            TAG_END => {
                let (trees, delimiter, span) = stack.pop().unwrap();
                let stream: TokenStream = trees.into_iter().collect();
                match stack.last_mut() {
                    Some(parent) => {
                        let mut group = Group::new(delimiter, stream);
                        group.set_span(span);
                        parent.0.push(TokenTree::Group(group));
                    }
                    None => return Ok(stream),
                }
            }
            other => return Err(format!("bad token tag {other}")),
        }
    }
}
