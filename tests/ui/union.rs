#![allow(dead_code)]

#[derive(faultline::Error)]
union U {
    a: u8,
}

fn main() {}
